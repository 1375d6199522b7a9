// SPDX-License-Identifier: MIT
#pragma once
// A value or an error: the result type of every core operation that can fail. Reading the value
// of a failure, or the error of a success, is a fault of the caller: debug builds assert it.
#include <cassert>
#include <utility>
#include <variant>

namespace kv {

template <class E>
struct Unexpected {
    E error;
};

template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& error)
{
    return {std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Expected {
public:
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <class G>
    Expected(Unexpected<G> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

    bool has_value() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    T& value() &
    {
        assert(has_value() && "the value of a failed result");
        return std::get<0>(state_);
    }
    const T& value() const&
    {
        assert(has_value() && "the value of a failed result");
        return std::get<0>(state_);
    }
    T&& value() &&
    {
        assert(has_value() && "the value of a failed result");
        return std::get<0>(std::move(state_));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() &
    {
        assert(!has_value() && "the error of a successful result");
        return std::get<1>(state_);
    }
    const E& error() const&
    {
        assert(!has_value() && "the error of a successful result");
        return std::get<1>(state_);
    }
    E&& error() &&
    {
        assert(!has_value() && "the error of a successful result");
        return std::get<1>(std::move(state_));
    }

private:
    std::variant<T, E> state_;
};

// A success holds no error object: it costs a flag, not the construction of an E (a path and
// more) on every call that succeeds.
template <class E>
class [[nodiscard]] Expected<void, E> {
public:
    Expected() = default;
    template <class G>
    Expected(Unexpected<G> failure) : state_(std::in_place_index<1>, std::move(failure.error))
    {
    }

    bool has_value() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    E& error() &
    {
        assert(!has_value() && "the error of a successful result");
        return std::get<1>(state_);
    }
    const E& error() const&
    {
        assert(!has_value() && "the error of a successful result");
        return std::get<1>(state_);
    }
    E&& error() &&
    {
        assert(!has_value() && "the error of a successful result");
        return std::get<1>(std::move(state_));
    }

private:
    std::variant<std::monostate, E> state_;
};

} // namespace kv
