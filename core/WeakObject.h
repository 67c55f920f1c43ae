#pragma once

#include <memory>

namespace tarnivo {

// A weak reference handed out as T while the object lives; listener lists hold their members so.
template <typename T> class WeakObject {
  public:
    explicit WeakObject(const std::shared_ptr<T>& value) : value(value) {}

    // The object, or null once it is gone.
    std::shared_ptr<T> object() const { return value.lock(); }
    bool isGone() const { return value.expired(); }

  private:
    std::weak_ptr<T> value;
};

} // namespace tarnivo
