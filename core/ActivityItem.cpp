#include "core/ActivityItem.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/ActivityController.h"
#include "core/GCDAdditions.h"
#include "core/MainQueue.h"
#include "core/StringUtils.h"

namespace tarnivo {

namespace {

constexpr auto commitInterval = std::chrono::milliseconds(200);

// "%.1f" without the C library's locale, so a decimal point in every language.
std::string oneDecimal(double value)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0.0");
}

} // namespace

std::string_view ActivityItem::symbolName(Image image)
{
    switch (image) {
    case Image::cache:
        return "externaldrive";
    case Image::search:
        return "magnifyingglass";
    case Image::document:
        return "document.on.document";
    case Image::trash:
        return "trash";
    case Image::clipboard:
        return "document.on.clipboard";
    }
    return "magnifyingglass";
}

ActivityItem::ActivityItem(Private, std::optional<Uuid> parent, Image image, bool autoShowWindow,
                           std::string verb, std::string activeVerb,
                           std::shared_ptr<ActivityController> controller)
    : id(Uuid::random()), parent(parent), createdAt(Clock::shared()->now()), image(image),
      autoShowWindow(autoShowWindow), verb(std::move(verb)), activeVerb(std::move(activeVerb)),
      controller(controller)
{
}

std::shared_ptr<ActivityItem> ActivityItem::create(std::optional<Uuid> parent, std::string title,
                                                   std::string verb, std::string activeVerb, Image image,
                                                   bool autoShowWindow,
                                                   std::weak_ptr<ActivityItemCancelProtocol> cancelTarget,
                                                   std::shared_ptr<ActivityController> controller)
{
    auto item = std::make_shared<ActivityItem>(Private{}, parent, image, autoShowWindow, std::move(verb),
                                               std::move(activeVerb), std::move(controller));
    MainQueue::post([item, title = std::move(title), cancelTarget = std::move(cancelTarget)]() mutable {
        item->cancelTarget = std::move(cancelTarget);
        item->displayTitle_ = std::move(title);
        item->observers.notify();
        item->save();
    });
    return item;
}

std::shared_ptr<ActivityController> ActivityItem::registry() const
{
    return controller.lock();
}

void ActivityItem::setStatusNote(std::optional<std::string> note)
{
    statusNote_ = std::move(note);
    observers.notify();
}

void ActivityItem::setCurrentItemPercentage(std::optional<float> percentage)
{
    if (percentage)
        percentage = std::isnan(*percentage) ? 0.0f : std::clamp(*percentage, 0.0f, 100.0f);
    working_.currentItemPercentage = percentage;
}

void ActivityItem::setCancelFunc(CancelFunc func)
{
    cancelFunc = std::move(func);
    save();
}

bool ActivityItem::canCancel() const
{
    return !cancelTarget.expired() || bool(cancelFunc);
}

void ActivityItem::publish(Clock::Uptime now)
{
    displayed_ = working_;
    lastProgressCommit = now;
    observers.notify();
}

void ActivityItem::commitProgress()
{
    if (displayed_ == working_)
        return;
    auto now = Clock::shared()->uptime();
    if (!lastProgressCommit || now - *lastProgressCommit >= commitInterval) {
        if (pendingProgressFlush) {
            pendingProgressFlush->cancel();
            pendingProgressFlush.reset();
        }
        publish(now);
        return;
    }
    if (pendingProgressFlush)
        return; // it will publish the latest values
    std::weak_ptr<ActivityItem> weak = weak_from_this();
    double wait = durationToSeconds(commitInterval - (now - *lastProgressCommit));
    pendingProgressFlush = GCDAdditions::perform(wait, std::nullopt, [weak] {
        auto item = weak.lock();
        if (!item)
            return;
        item->pendingProgressFlush.reset();
        if (item->displayed_ != item->working_)
            item->publish(Clock::shared()->uptime());
    });
}

void ActivityItem::save()
{
    commitProgress();
    if (auto r = registry())
        r->save(shared_from_this());
}

void ActivityItem::remove()
{
    if (auto r = registry())
        r->remove(shared_from_this());
}

void ActivityItem::cancel()
{
    hasCanceled_ = true;
    observers.notify();
    if (auto target = cancelTarget.lock())
        target->cancel(*this);
    else if (cancelFunc)
        cancelFunc(*this);
    if (auto r = registry())
        r->save(shared_from_this());
}

std::optional<std::string> ActivityItem::currentItemSubtitle() const
{
    if (!working_.currentItemTarget)
        return std::nullopt;
    std::string name = working_.currentItemTarget->filename().string();
    if (activeVerb.empty())
        return name;
    return activeVerb + ": " + name;
}

std::optional<std::string> ActivityItem::shortStatus() const
{
    if (statusNote_)
        return statusNote_;
    if (!working_.completedUnitCount)
        return std::nullopt;
    std::string text = decimal(*working_.completedUnitCount);
    if (working_.currentItemPercentage && *working_.currentItemPercentage > 0)
        text += "/" + oneDecimal(*working_.currentItemPercentage) + "%";
    return text;
}

std::string ActivityItem::rightText() const
{
    if (!working_.completedUnitCount)
        return "";
    std::int64_t completed = *working_.completedUnitCount;
    std::string text = decimal(completed);
    bool hasTotal = working_.totalUnitCount && *working_.totalUnitCount >= 1;
    if (hasTotal)
        text += " of " + decimal(*working_.totalUnitCount);
    text += " items";
    if (hasTotal) {
        double percent = std::min(100.0, double(completed) * 100.0 / double(*working_.totalUnitCount));
        text += ". " + oneDecimal(percent) + "%";
    }
    return text;
}

} // namespace tarnivo
