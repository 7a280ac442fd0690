#include "downloads.h"

namespace morvek {

dos_file_name split_dos_path(std::string_view) { return {}; }

void record_download(statistics_tables&, std::string_view, std::string_view) {}

}  // namespace morvek
