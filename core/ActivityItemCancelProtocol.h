#pragma once

namespace tarnivo {

class ActivityItem;

// How an item asks its owner to stop. The item holds the owner weakly; the owner stops its work and
// removes the item.
class ActivityItemCancelProtocol {
  public:
    virtual ~ActivityItemCancelProtocol() = default;
    virtual void cancel(ActivityItem& item) = 0;
};

} // namespace tarnivo
