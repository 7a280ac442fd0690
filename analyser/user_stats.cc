#include "user_stats.h"

namespace morvek {

void update_user_stats(statistics_tables&, const settings&, const message_details&,
                       int32_t, std::string_view, char, int32_t) {}

}  // namespace morvek
