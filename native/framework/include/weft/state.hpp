#pragma once
// Managed state: at most one value per type, looked up by type for the life
// of the application. Values must be safe to use from the threads that use them.

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "weft/fatal.hpp"

namespace weft {

class StateRegistry {
 public:
  // A second value of one type is a programming error and ends the process.
  template <class T>
  T& manage(T value) {
    std::unique_lock lock(mu_);
    auto [it, inserted] = values_.try_emplace(std::type_index(typeid(T)));
    if (!inserted) fatal(std::string("state is already managed for type ") + typeid(T).name());
    auto owned = std::make_shared<T>(std::move(value));
    T& ref = *owned;
    it->second = std::move(owned);
    return ref;
  }

  // The same for values that cannot move (atomics, mutexes): built in place.
  template <class T, class... Args>
  T& emplace(Args&&... args) {
    std::unique_lock lock(mu_);
    auto [it, inserted] = values_.try_emplace(std::type_index(typeid(T)));
    if (!inserted) fatal(std::string("state is already managed for type ") + typeid(T).name());
    auto owned = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    it->second = std::move(owned);
    return ref;
  }

  template <class T>
  T* try_get() const {
    std::shared_lock lock(mu_);
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  template <class T>
  T& get() const {
    T* v = try_get<T>();
    if (v == nullptr) fatal(std::string("state is not managed for type ") + typeid(T).name());
    return *v;
  }

 private:
  mutable std::shared_mutex mu_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace weft
