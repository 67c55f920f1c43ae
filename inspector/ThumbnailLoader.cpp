/*
 * Makes thumbnails through a waiting list and a limited running list, with a cache in front that
 * answers load() before it returns. startWaiting() moves tokens from the first list to the second,
 * and finished() or the cancelling of a running token frees a place and calls it again. A token's
 * presence in `running` decides whether its answer counts. The lists and the cache have no lock,
 * so answers from other threads are posted to the main queue.
 */
#include "inspector/ThumbnailLoader.h"

#include "core/MainQueue.h"

#include <algorithm>
#include <stdexcept>

namespace tarnivo {

namespace {

void requireMainThread()
{
    if (!MainQueue::isMainThread())
        throw std::logic_error("the thumbnail loader is called on the main thread only");
}

template <typename List> bool removeToken(List& list, const ThumbnailLoading::Token* token)
{
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& t) { return t.get() == token; });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

} // namespace

std::shared_ptr<ThumbnailLoader> ThumbnailLoader::make(std::shared_ptr<ThumbnailGenerating> generator,
                                                       int maxConcurrent)
{
    return std::shared_ptr<ThumbnailLoader>(new ThumbnailLoader(std::move(generator), maxConcurrent));
}

std::string ThumbnailLoader::cacheKey(const std::string& path, std::int64_t modificationDate, std::int64_t pixels)
{
    // The date is part of the key, so a changed file misses its old thumbnail, which stays until
    // it is evicted.
    return path + "|" + std::to_string(modificationDate) + "|" + std::to_string(pixels);
}

ThumbnailLoading::TokenRef ThumbnailLoader::load(const std::string& path, std::int64_t modificationDate,
                                                 double pointSize, double scale, Deliver deliver,
                                                 std::function<void()> noThumbnail)
{
    requireMainThread();
    auto key = cacheKey(path, modificationDate, pixelSize(pointSize, scale));
    if (const auto image = cached(key)) {
        deliver(image);
        // A cache hit leaves nothing to cancel; cancel() accepts the null token.
        return nullptr;
    }
    auto token = std::make_shared<LoaderToken>();
    token->url = path;
    token->cacheKey = std::move(key);
    token->pointSize = pointSize;
    token->scale = scale;
    token->deliver = std::move(deliver);
    token->noThumbnail = std::move(noThumbnail);
    waiting.push_back(token);
    startWaiting();
    return token;
}

void ThumbnailLoader::cancel(const TokenRef& token)
{
    requireMainThread();
    if (!token || removeToken(waiting, token.get()))
        return;
    const auto it = std::find_if(running.begin(), running.end(), [&](const auto& t) { return t == token; });
    if (it == running.end())
        return;
    const auto handle = (*it)->handle;
    // The token leaves `running` before the generator is told, so an answer arriving during or
    // after the cancel is ignored by finished(). The handle is still null when the cancel comes
    // from within generate().
    running.erase(it);
    if (handle)
        generator->cancel(handle);
    startWaiting();
}

void ThumbnailLoader::startWaiting()
{
    while (static_cast<int>(running.size()) < maxConcurrent && !waiting.empty()) {
        auto token = waiting.back();
        waiting.pop_back();
        // Listed before generate() is called, because an answer given during that call would
        // otherwise find no running token and be dropped.
        running.push_back(token);
        std::weak_ptr<ThumbnailLoader> weakSelf = weak_from_this();
        auto handle = generator->generate(token->url, token->pointSize, token->scale,
                                            [weakSelf, token](const ImageRef& image) {
                                                auto finish = [weakSelf, token, image] {
                                                    if (auto self = weakSelf.lock())
                                                        self->finished(token, image);
                                                };
                                                if (MainQueue::isMainThread())
                                                    finish();
                                                else
                                                    MainQueue::post(std::move(finish));
                                            });
        // A generation that answered at once has finished already.
        if (std::find(running.begin(), running.end(), token) != running.end())
            token->handle = std::move(handle);
    }
}

void ThumbnailLoader::finished(const std::shared_ptr<LoaderToken>& token, const ImageRef& image)
{
    // The place is free before the callbacks run, so a callback may call load() and have its
    // request started at once.
    if (!removeToken(running, token.get()))
        return;
    token->handle.reset();
    if (image) {
        const std::int64_t pixels = pixelSize(token->pointSize, token->scale);
        // The cost counts four bytes a pixel: 256 pixels square costs 262,144, so 400 such images
        // fill the limit. Storing comes before delivery, so a load() of the same key from
        // `deliver` hits the cache.
        store(token->cacheKey, image, pixels * pixels * 4);
        token->deliver(image);
    } else if (token->noThumbnail) {
        token->noThumbnail();
    }
    startWaiting();
}

ImageRef ThumbnailLoader::cached(const std::string& key)
{
    const auto it = cache.find(key);
    if (it == cache.end())
        return nullptr;
    // splice moves the node without invalidating the iterator that the entry keeps.
    recency.splice(recency.begin(), recency, it->second.recency);
    return it->second.image;
}

void ThumbnailLoader::store(const std::string& key, const ImageRef& image, std::int64_t cost)
{
    // Equal requests aren't merged, so a key can be stored twice; the earlier entry goes first, or
    // its cost would be counted twice.
    if (const auto it = cache.find(key); it != cache.end()) {
        totalCost -= it->second.cost;
        recency.erase(it->second.recency);
        cache.erase(it);
    }
    // An image over the limit on its own isn't kept. This also means the loop below stops before
    // it reaches the new entry at the front.
    if (cost > cacheCostLimit)
        return;
    recency.push_front(key);
    cache.emplace(key, Entry{image, cost, recency.begin()});
    totalCost += cost;
    while (totalCost > cacheCostLimit) {
        const auto oldest = cache.find(recency.back());
        totalCost -= oldest->second.cost;
        cache.erase(oldest);
        recency.pop_back();
    }
}

} // namespace tarnivo
