#pragma once

#include <memory>

namespace tarnivo {

// An optional value kept behind a shared pointer: a field most values lack then costs one pointer, and
// copies share the value instead of copying it. The value is never changed in place, only assigned
// whole; assigned and compared as the value.
template <typename T> class SharedOptional {
  public:
    SharedOptional() = default;
    SharedOptional(T value) : value_(std::make_shared<const T>(std::move(value))) {}
    explicit operator bool() const { return value_ != nullptr; }
    bool has_value() const { return value_ != nullptr; }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }
    T value_or(T otherwise) const { return value_ ? *value_ : std::move(otherwise); }
    bool operator==(const SharedOptional& other) const
    {
        return value_ == other.value_ || (value_ && other.value_ && *value_ == *other.value_);
    }

  private:
    std::shared_ptr<const T> value_;
};

} // namespace tarnivo
