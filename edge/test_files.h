// Files for the tests: a scratch directory per test, whole files read and
// written, a full disk for a scope, devices behind links.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace edge {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh directory for the running test, named after the test and the
// process; removed, whatever its permissions, at the end of the scope.
class scratch_directory {
 public:
  explicit scratch_directory(const std::string& prefix) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            (prefix + "_" + std::to_string(::getpid()) + "_" +
             (test != nullptr ? test->name() : "none"));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~scratch_directory() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  scratch_directory(const scratch_directory&) = delete;
  scratch_directory& operator=(const scratch_directory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string path(const std::string& name) const { return (path_ / name).string(); }
  std::size_t entries() const {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(path_), {}));
  }

 private:
  std::filesystem::path path_;
};

// A file size limit for the life of the object, standing in for a full file
// system: writes past `bytes` fail (EFBIG, the signal ignored).
class file_size_limit {
 public:
  explicit file_size_limit(rlim_t bytes) {
    ok_ = ::getrlimit(RLIMIT_FSIZE, &old_limit_) == 0;
    rlimit small = old_limit_;
    small.rlim_cur = bytes;
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~file_size_limit() {
    ::setrlimit(RLIMIT_FSIZE, &old_limit_);
    std::signal(SIGXFSZ, old_handler_);
  }
  file_size_limit(const file_size_limit&) = delete;
  file_size_limit& operator=(const file_size_limit&) = delete;
  // Whether the limit is in force.
  bool ok() const { return ok_; }

 private:
  rlimit old_limit_{};
  void (*old_handler_)(int) = nullptr;
  bool ok_ = false;
};

// A device of the machine (/dev/full, /dev/null) reached through a link in a
// scratch directory: a regression that replaced the target of an output
// would replace the link, never the device. When the test is done, the
// device is checked to be one still.
class device_link {
 public:
  device_link(const std::filesystem::path& directory, const std::string& device)
      : device_(device), link_(directory / std::filesystem::path(device).filename()) {
    std::filesystem::create_symlink(device_, link_);
  }
  ~device_link() {
    EXPECT_TRUE(std::filesystem::is_character_file(device_)) << device_ << " is no device now";
  }
  device_link(const device_link&) = delete;
  device_link& operator=(const device_link&) = delete;

  std::string link() const { return link_.string(); }

 private:
  std::string device_;
  std::filesystem::path link_;
};

}  // namespace edge
