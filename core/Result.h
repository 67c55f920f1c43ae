#pragma once

#include <stdexcept>
#include <utility>
#include <variant>

#include "core/Error.h"

namespace tarnivo {

// Either a value or an error; the small stand-in for std::expected.
template <typename T, typename E = Error> class Result {
  public:
    Result(T value) : content(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : content(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return content.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; asking a failed result for it is a programming error and throws std::logic_error.
    const T& value() const&
    {
        if (!ok())
            throw std::logic_error("Result holds an error");
        return std::get<0>(content);
    }
    T&& value() &&
    {
        if (!ok())
            throw std::logic_error("Result holds an error");
        return std::get<0>(std::move(content));
    }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    // The error; asking a successful result for it throws std::logic_error.
    const E& error() const
    {
        if (ok())
            throw std::logic_error("Result holds a value");
        return std::get<1>(content);
    }

  private:
    std::variant<T, E> content;
};

} // namespace tarnivo
