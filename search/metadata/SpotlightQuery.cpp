/*
 * Runs one live metadata query and turns its items into search results. perform installs handler,
 * observer and watchdog, has the query started on the main queue and blocks its caller.
 * Notifications queue consume passes, which hand results to the handler. stop, called from
 * outside, on a failed start or by the watchdog, sends an empty result as the end signal and
 * releases the caller. A finished gathering does not end the search; the watchdog does, once the
 * index has been quiet or slow for too long.
 */
#include "search/metadata/SpotlightQuery.h"

#include "protocol/SearchDataSourceDelegate.h"

#include "core/DefaultsStore.h"
#include "core/GCDAdditions.h"
#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "core/Preferences.h"
#include "platform/fs/FSUtilities.h"
#include "platform/fs/FSUtilitiesDiskKeyCache.h"
#include "platform/metadata/MetadataIndex.h"
#include "platform/metadata/MetadataItem.h"
#include "platform/metadata/MetadataPredicate.h"
#include "platform/metadata/MetadataPredicateError.h"
#include "platform/metadata/MetadataQuery.h"

#include <cmath>
#include <limits>

namespace tarnivo {

namespace {

// Marks a time that is not set, such as the start of a pass while none runs; moreThan is false for
// it, which switches the limit in question off.
constexpr Clock::Uptime farFuture = Clock::Uptime::max();

bool moreThan(Clock::Uptime now, Clock::Uptime since, double seconds)
{
    // now > since guards the subtraction: a time stamped after now counts as no wait at all.
    return since != farFuture && now > since && now - since > secondsToDuration(seconds);
}

// Whole seconds since 1970, the fraction dropped toward zero, saturated.
std::optional<std::int64_t> wholeSeconds(const MetadataItem& item, const std::string& attribute)
{
    const auto* date = item.value<MetadataDate>(attribute);
    if (!date || std::isnan(date->secondsSince1970))
        return std::nullopt;
    const double s = std::trunc(date->secondsSince1970);
    // The bounds lie just inside the 64-bit range, which ends near 9.223e18, because converting a
    // double beyond that range is undefined. In between, 12.9 gives 12 and -12.9 gives -12.
    if (s >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (s <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(s);
}

} // namespace

std::shared_ptr<SpotlightQuery> SpotlightQuery::create(Environment environment)
{
    // perform and the watchdog call weak_from_this, which needs an object owned by a shared_ptr.
    return std::shared_ptr<SpotlightQuery>(new SpotlightQuery(std::move(environment)));
}

// metadataSearch is made from index, so index has to be declared before it in the class.
SpotlightQuery::SpotlightQuery(Environment environment)
    : clock(std::move(environment.clock)),
      defaults(environment.defaults ? environment.defaults : &DefaultsStore::standard()),
      index(environment.index ? std::move(environment.index) : MetadataIndex::shared()),
      metadataSearch(index->makeQuery())
{
    const auto now = clock->uptime();
    // The limits on the two farFuture times are off at first. The third time counts from the
    // making of the object, as perform does not reset it.
    times.access([&](Times& t) { t = Times{farFuture, farFuture, now}; });
}

SpotlightQuery::~SpotlightQuery()
{
    LogFunc("");
    // Timer and query go first so that they bring no new work. The passes come last and are waited
    // for, because they use a bare this and the members must outlive them.
    timer.access([](auto& op) {
        if (op)
            op->cancel();
        op.reset();
    });
    metadataSearch->stopQuery();
    consumeQueue.cancelAllOperations();
    consumeQueue.waitUntilAllOperationsAreFinished();
}

void SpotlightQuery::perform(const std::string& query, std::vector<std::string> scopes,
                             SearchResultSupplier supplierIn, bool matchUsingContent,
                             SearchDataSourceDelegate* errorDelegate, Handler handlerIn)
{
    // After an early stop the new handler is not called at all, not even with the end signal.
    if (isStopped())
        return;
    {
        std::lock_guard lock(handlerMutex);
        handler = std::move(handlerIn);
        delegate = errorDelegate;
    }
    supplier.store(supplierIn);
    searchResultMatchUsingContent.store(matchUsingContent);

    // Observer, timer and main-queue blocks hold weak references, so a late call finds the object
    // gone and does nothing instead of keeping it alive.
    std::weak_ptr<SpotlightQuery> weak = weak_from_this();
    metadataSearch->setObserver([weak](MetadataQuery::Notification notification) {
        if (auto self = weak.lock())
            self->queryNotified(notification == MetadataQuery::Notification::didFinishGathering);
    });
    MainQueue::post([weak] {
        if (auto self = weak.lock())
            self->startWatchdog();
    });

    bool parsed = false;
    try {
        metadataSearch->setPredicate(MetadataPredicate::parse(query));
        parsed = true;
    } catch (const MetadataPredicateError&) {
    }
    // Reported and stopped outside the catch block; the stop sends the end signal and unblocks the
    // wait below.
    if (!parsed) {
        if (errorDelegate)
            errorDelegate->searchInvalidQuery();
        stop();
    } else if (!index->hasIndex()) {
        // Nothing could ever answer: waiting for the watchdog would only hold the search open.
        LogFunc("no metadata index");
        stop();
    } else {
        metadataSearch->setSearchScopes(std::move(scopes));
        MainQueue::post([weak] {
            // A stop may have come before this block runs. Its stopQuery could then already be
            // past, and a start now would leave the query running.
            auto self = weak.lock();
            if (!self || self->isStopped())
                return;
            LogFunc("");
            self->metadataSearch->startQuery();
        });
    }
    // Must not be reached on the main thread, where the posted start could not run while this
    // waits. The failure branches have already unblocked by here, so an earlier unblock has to
    // count.
    block.wait();
    LogFunc("");
}

void SpotlightQuery::stop()
{
    // The first caller alone goes on, so the end signal is sent once.
    if (stopped.exchange(true))
        return;
    {
        // A pass holds this lock while it delivers, so the empty result comes after its last one.
        // Handler and delegate are dropped before the caller is released, since the engines'
        // handlers refer to objects of the running search.
        std::lock_guard lock(handlerMutex);
        Handler last = std::move(handler);
        handler = nullptr;
        delegate = nullptr;
        if (last)
            last(std::nullopt);
    }
    timer.access([](auto& op) {
        if (op)
            op->cancel();
        op.reset();
    });
    // On the main queue, where the query is started, so that a start and a stop never overlap.
    MainQueue::post([query = metadataSearch] { query->stopQuery(); });
    block.unblock();
}

void SpotlightQuery::startWatchdog()
{
    timer.access([&](auto& op) {
        // stop sets its flag before it takes the timer's lock, so a timer is either not armed here
        // or cancelled there.
        if (!isStopped() && !op)
            armWatchdogLocked(op);
    });
}

void SpotlightQuery::armWatchdogLocked(std::shared_ptr<Operation>& op)
{
    std::weak_ptr<SpotlightQuery> weak = weak_from_this();
    // The caller holds the timer's lock. This sets up a single firing; watchdogFired arms the
    // next.
    op = GCDAdditions::perform(watchdogInterval, std::nullopt, [weak] {
        if (auto self = weak.lock())
            self->watchdogFired();
    });
}

void SpotlightQuery::watchdogFired()
{
    // Each test reads the time afresh.
    auto t = times.value();
    // A pass that is still running is left to the per-pass limit below, not cut short because the
    // pass before it ended more than quietSeconds ago.
    if (t.lastConsumeStartTime == farFuture &&
        moreThan(clock->uptime(), t.lastConsumeFinishTime, quietSeconds)) {
        stop();
        return;
    }
    t = times.value();
    // Between passes the start time is farFuture and this limit is off. The pass itself ends when
    // it next tests the stopped flag.
    if (moreThan(clock->uptime(), t.lastConsumeStartTime, longestWaitSeconds)) {
        LogFunc("a pass has run for more than 60 s");
        stop();
        return;
    }
    t = times.value();
    // consume sets this time to farFuture, so the limit applies only until the first pass begins.
    if (moreThan(clock->uptime(), t.lastQueryStartTime, longestWaitSeconds)) {
        stop();
        return;
    }
    // The next firing of the repeating timer.
    timer.access([&](auto& op) {
        // op is null once stop or the destructor has reset it, which ends the chain of firings.
        if (!isStopped() && op)
            armWatchdogLocked(op);
    });
}

void SpotlightQuery::queryNotified(bool didFinishGathering)
{
    const std::string count = std::to_string(metadataSearch->resultCount());
    LogFunc((didFinishGathering ? "NSMetadataQueryDidFinishGathering Count: "
                                : "NSMetadataQueryDidUpdate Count: ") +
            count);
    // At most one pass waits behind the running one.
    waitingPass.access([&](auto& pass) {
        // A pass that has already begun is not cut short by this, as consume looks only at the
        // stopped flag.
        if (pass)
            pass->cancel();
        pass = consumeQueue.addOperation([this] { consume(); });
    });
}

void SpotlightQuery::consume()
{
    if (isStopped())
        return;
    // From here the limit per pass takes over from the limit on the wait for a first pass.
    times.access([&](Times& t) {
        t.lastConsumeStartTime = clock->uptime();
        t.lastQueryStartTime = farFuture;
    });
    const bool tagsVisible = Preferences::boolValue(Preferences::Keys::tagsIsVisible, *defaults);
    // The result list holds still while the pass reads it. The layer takes these calls from any thread,
    // so the pass does not wait for the main thread (which may be releasing this object).
    metadataSearch->disableUpdates();
    // A destructor does this so that leaving early or by an exception still thaws the result list
    // and marks the pass as ended; the quiet time counts from that end.
    struct PassEnd {
        SpotlightQuery& query;
        ~PassEnd()
        {
            query.metadataSearch->enableUpdates();
            const auto now = query.clock->uptime();
            query.times.access([&](Times& t) {
                t.lastConsumeFinishTime = now;
                t.lastConsumeStartTime = farFuture;
            });
        }
    } passEnd{*this};

    const std::size_t n = metadataSearch->resultCount();
    FSUtilitiesDiskKeyCache diskKeys;
    // Starts at the first item in each pass, so a file still in the list is handed over again.
    for (std::size_t i = 0; i < n; ++i) {
        if (isStopped())
            break;
        if (i >= metadataSearch->resultCount())
            continue;
        auto item = metadataSearch->result(i);
        if (!item)
            continue;
        auto result = resultFor(*item, tagsVisible, diskKeys);
        if (!result)
            continue;
        std::lock_guard lock(handlerMutex);
        // Tested again under the lock, because stop may have sent the end signal since the test
        // above and no result may follow it. The lock lasts through the backlog wait, so a stop
        // from another thread waits for it too.
        if (isStopped() || !handler)
            break;
        Handler call = handler;
        call(std::move(result));
        // Held back like the file-system engines while the receiver has too much to filter.
        if (delegate)
            delegate->waitWhileBacklogged();
    }
}

std::optional<SearchResult> SpotlightQuery::resultFor(const MetadataItem& item, bool tagsVisible,
                                                      FSUtilitiesDiskKeyCache& diskKeys) const
{
    const auto* path = item.value<std::string>(MetadataAttribute::path);
    const auto* size = item.value<std::int64_t>(MetadataAttribute::fsSize);
    const auto creationDate = wholeSeconds(item, MetadataAttribute::fsCreationDate);
    const auto modDate = wholeSeconds(item, MetadataAttribute::fsContentChangeDate);
    // An item without path, size or either date is dropped. Refusing negative sizes lets the
    // unsigned cast below keep the value. The last-used date may be absent and then becomes 0.
    if (!path || !size || *size < 0 || !creationDate || !modDate)
        return std::nullopt;
    const auto accessDate = wholeSeconds(item, MetadataAttribute::lastUsedDate);
    // Read once, so the label and the summary-line choice below agree.
    const auto sup = supplier.load();

    SearchResult result({.supplier = sup,
                         .diskKey = diskKeys.keyForDisk(FSUtilities::diskPathFromFullPath(*path)),
                         .path = FSUtilities::correctRootBasedPath(*path),
                         .isDirectory = item.isFolder(),
                         .size = static_cast<std::uint64_t>(*size),
                         .modDate = *modDate,
                         .creationDate = *creationDate,
                         .lastAccessDate = accessDate.value_or(0)});
    result.tryCollectSummaryLines = sup == SearchResultSupplier::spotlightContent;
    if (tagsVisible) {
        const auto* tags = item.value<std::vector<std::string>>(MetadataAttribute::userTags);
        // With tags shown, an item without them gets an explicit empty list; with tags hidden the
        // member stays as constructed.
        result.tags = tags ? *tags : std::vector<std::string>{};
    }
    result.searchResultMatchUsingContent = searchResultMatchUsingContent.load();
    return result;
}

} // namespace tarnivo
