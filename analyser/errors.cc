#include "errors.h"

#include "edge/text_format.h"

namespace morvek {

using edge::strprintf;

std::string write_error_message(const std::string& path) {
  return strprintf("\nErrore nella scrittura del file %s\n\x07", path.c_str());
}

}  // namespace morvek
