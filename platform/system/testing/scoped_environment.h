// Environment variables changed for one test and restored afterwards.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexel::platform::testing {

// Each change first records the variable's present value, and the destructor plays the records
// back. The environment belongs to the whole process, so other threads should not use it
// meanwhile.
class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        // Newest first, so that a variable set twice ends at its oldest value: from 1, setting 2
        // then 3 saves 1 and 2, and restores 2, then 1.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

    void Set(const std::string& name, const std::string& value) {
        Save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name) {
        Save(name);
        ::unsetenv(name.c_str());
    }

  private:
    void Save(const std::string& name) {
        const char* value = ::getenv(name.c_str());
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    // nullopt means the variable was unset, which is kept apart from set but empty.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace vexel::platform::testing
