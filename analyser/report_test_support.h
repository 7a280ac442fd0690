// Small builders for the report tests: records as the tables hold them.
#pragma once

#include <string>

#include "state.h"

namespace morvek {
namespace testing_support {

inline user_record station(const std::string& callsign, int port, int connections) {
  user_record user;
  user.callsign = callsign;
  user.port = port;
  user.connections = connections;
  return user;
}

// The box lines, spelled out byte by byte.
inline std::string run(int count, char byte) { return std::string(static_cast<std::size_t>(count), byte); }

}  // namespace testing_support
}  // namespace morvek
