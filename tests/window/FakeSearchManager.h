#pragma once

#include "window/QueryWindowSearch.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace tarnivo::test {

// A search manager whose engines the test plays: it reports what the test hands it, at once.
struct FakeManager final : QueryWindowSearchManager {
    std::weak_ptr<SearchManagerDelegate> delegate;
    std::shared_ptr<const SearchQuery> query;
    SearchManagerProgress progress;
    bool stopped = false;
    int userCancels = 0;

    void search() override
    {
        if (auto d = delegate.lock())
            d->searchManagerIsBeginingSearches(*query);
    }
    void stop() override { stopped = true; }
    void userCancel() override
    {
        stopped = true;
        ++userCancels;
        if (auto d = delegate.lock())
            d->searchManagerHasFinishedAllSearches(*query);
    }
    bool shouldStop() const override { return stopped; }
    bool searchInProgress() const override { return !stopped; }
    SearchManagerProgress currentProgress() const override { return progress; }

    // Engines report: the manager's count goes up, then the batch reaches the owner.
    void found(std::initializer_list<const char*> paths)
    {
        std::vector<SearchResult> batch;
        for (const char* p : paths) {
            SearchResult r;
            r.path = p;
            batch.push_back(r);
        }
        progress.numberOfResultsReturned += static_cast<std::int64_t>(batch.size());
        if (auto d = delegate.lock())
            d->searchManagerFoundItems(batch, *query);
    }
    void finish()
    {
        if (auto d = delegate.lock())
            d->searchManagerHasFinishedAllSearches(*query);
    }
};

// Makes fake managers and keeps each in `managers`, oldest first.
inline QueryWindowSearchManagerMaker fakeManagerMaker(std::vector<std::shared_ptr<FakeManager>>& managers)
{
    return [&managers](const SearchQuery& query, bool, std::weak_ptr<SearchManagerDelegate> delegate) {
        auto m = std::make_shared<FakeManager>();
        m->delegate = std::move(delegate);
        m->query = std::make_shared<const SearchQuery>(query);
        managers.push_back(m);
        return m;
    };
}

} // namespace tarnivo::test
