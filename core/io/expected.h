// SPDX-License-Identifier: MIT
#pragma once
// A value or an error: the result type of every core operation that can fail.
#include <optional>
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

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() & { return std::get<1>(state_); }
    const E& error() const& { return std::get<1>(state_); }

private:
    std::variant<T, E> state_;
};

// A success holds no error object: it costs a flag, not the construction of an E (a path and
// more) on every call that succeeds. Asking a success for its error gives a default E.
template <class E>
class [[nodiscard]] Expected<void, E> {
public:
    Expected() = default;
    template <class G>
    Expected(Unexpected<G> failure) : error_(std::in_place, std::move(failure.error)), failed_(true) {}

    bool has_value() const noexcept { return !failed_; }
    explicit operator bool() const noexcept { return has_value(); }

    E& error() & { return errorOrDefault(); }
    const E& error() const& { return errorOrDefault(); }

private:
    E& errorOrDefault() const
    {
        if (!error_)
            error_.emplace();
        return *error_;
    }

    mutable std::optional<E> error_;
    bool failed_ = false;
};

} // namespace kv
