#include "config_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "errors.h"
#include "test_support.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;

// A program folder "bin" and a system folder "etc" with the files of a case.
struct places_bench {
  scratch_directory dir{"config_location_test"};
  places_bench() {
    fs::create_directory(dir.path() / "bin");
    fs::create_directory(dir.path() / "etc");
  }
  std::string at(const std::string& name) const { return dir.path(name); }
  // The path chosen, or the message when there is none.
  std::string locate(const std::string& variable, const std::string& system) const {
    try {
      return locate_config({variable, at("bin/morvek"), system});
    } catch (const fatal_error& failure) {
      return failure.what();
    }
  }
};

std::string cannot_open(const std::string& path) {
  return "Spiacente non riesco ad aprire " + path + "\x07\n";
}

TEST(ConfigLocation, TheFirstPlaceThatExists) {
  struct {
    const char* what;
    std::vector<const char*> files;
    const char* variable;  // relative to the scratch directory, or empty
    const char* system;    // "etc", "etc/" or empty for none
    const char* chosen;    // the file chosen, or "" for the message
  } cases[] = {
      {"the variable before every other place", {"bin/MORVEK.CFG", "etc/morvek.cfg", "own.cfg"},
       "own.cfg", "etc", "own.cfg"},
      {"the variable names a file that is missing: that path all the same",
       {"bin/MORVEK.CFG", "etc/morvek.cfg"}, "missing.cfg", "etc", "missing.cfg"},
      {"beside the program before the system folder", {"bin/MORVEK.CFG", "etc/morvek.cfg"}, "",
       "etc", "bin/MORVEK.CFG"},
      {"beside the program in another case", {"bin/Morvek.cfg", "etc/morvek.cfg"}, "", "etc",
       "bin/Morvek.cfg"},
      {"the system folder", {"etc/morvek.cfg"}, "", "etc", "etc/morvek.cfg"},
      {"the system folder, its name in another case", {"etc/MORVEK.CFG"}, "", "etc/",
       "etc/MORVEK.CFG"},
      {"the exact name first", {"etc/MORVEK.CFG", "etc/morvek.cfg"}, "", "etc", "etc/morvek.cfg"},
      {"a file of another name is none", {"etc/morvek.conf", "bin/MORVEK.CF"}, "", "etc", ""},
  };
  for (const auto& c : cases) {
    places_bench bench;
    for (const char* file : c.files) write_file(bench.at(file), "x\n");
    std::string variable = *c.variable ? bench.at(c.variable) : "";
    std::string system = *c.system ? bench.at(c.system) : "";
    std::string expected = *c.chosen ? bench.at(c.chosen)
                                     : cannot_open(bench.at("bin/MORVEK.CFG")) +
                                           cannot_open(bench.at("etc/morvek.cfg"));
    EXPECT_EQ(bench.locate(variable, system), expected) << c.what;
  }
}

TEST(ConfigLocation, NoneFoundNamesEveryPlaceTried) {
  places_bench bench;
  EXPECT_EQ(bench.locate("", bench.at("etc")),
            cannot_open(bench.at("bin/MORVEK.CFG")) + cannot_open(bench.at("etc/morvek.cfg")));
  // Without a system folder the one place beside the program.
  EXPECT_EQ(bench.locate("", ""), cannot_open(bench.at("bin/MORVEK.CFG")));
  // A system folder that does not exist is a place tried all the same.
  EXPECT_EQ(bench.locate("", bench.at("nowhere/")),
            cannot_open(bench.at("bin/MORVEK.CFG")) + cannot_open(bench.at("nowhere/morvek.cfg")));
}

// What --help says of the places, whether or not anything is there.
TEST(ConfigLocation, ThePlacesAsTheHelpNamesThem) {
  const std::string places = "The configuration is the first of these that exists:\n";
  EXPECT_EQ(config_places_text({"", "/opt/fbb/bin/morvek", "/etc/ax25/fbb"}),
            places +
                "  the file that MORVEK_CFG names (the variable is not set)\n"
                "  /opt/fbb/bin/MORVEK.CFG (beside the program, in any letter case)\n"
                "  /etc/ax25/fbb/morvek.cfg (in any letter case)\n");
  EXPECT_EQ(config_places_text({"", "/opt/fbb/bin/morvek", ""}),
            places +
                "  the file that MORVEK_CFG names (the variable is not set)\n"
                "  /opt/fbb/bin/MORVEK.CFG (beside the program, in any letter case)\n");
  EXPECT_EQ(config_places_text({"trial.cfg", "/opt/fbb/bin/morvek", "etc/"}),
            "The configuration is the file that MORVEK_CFG names: trial.cfg\n"
            "(no other place while it is set; without it, the first that exists of\n"
            "  /opt/fbb/bin/MORVEK.CFG (beside the program, in any letter case)\n"
            "  etc/morvek.cfg (in any letter case))\n");
}

}  // namespace
}  // namespace morvek
