// Writes the seed corpora of the fuzz targets from the project's own test
// inputs: the logs and configurations of the end-to-end fixtures and of the
// sample BBS, the fixtures' command lines, the extractor cases' command
// lines. (The STATIS.DAT seeds are written by tests/zentravo/make_statis
// from its tables; fuzz/run does that.)
//
//   make_seeds REPOSITORY OUTPUT
//
// OUTPUT/<target>/ gets one file per seed, named by its source.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Iterating over the raw stream buffer keeps blanks and line ends as they are. A file that can't
// be opened gives an empty string, not an error.
std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class corpus {
 public:
  // Missing parent directories are made too, and an existing directory is accepted: seeds of an
  // earlier run stay unless one of the same name replaces them.
  corpus(const fs::path& root, const std::string& target) : dir_(root / target) {
    fs::create_directories(dir_);
  }
  // Slashes and blanks become underscores, so that a name can't lead into a subdirectory. Names
  // have to differ within one corpus, since a later seed truncates an earlier one of the same
  // name.
  void add(const std::string& name, const std::string& bytes) {
    std::string file = name;
    for (char& c : file)
      if (c == '/' || c == ' ') c = '_';
    std::ofstream out(dir_ / file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Counts calls, not the files in the directory.
    ++count_;
  }
  int count() const { return count_; }

 private:
  fs::path dir_;
  int count_ = 0;
};

// Blank lines are kept, so that positions in the result match line numbers in the file. One
// trailing CR is dropped, which makes CRLF and LF files read alike.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Splits at any run of white space; quotes have no meaning here.
std::vector<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// Puts a NUL between words but none after the last: "/F" and "7" become the four bytes '/', 'F',
// 0, '7'. The NUL is built by count because a "\0" literal would convert to an empty string.
std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) out += (i ? std::string(1, '\0') : "") + words[i];
  return out;
}

// The BBS directories of the fixtures and of the sample.
std::vector<fs::path> bbs_directories(const fs::path& repository) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(repository / "tests/morvek"))
    if (fs::is_directory(entry.path() / "bbs")) out.push_back(entry.path() / "bbs");
  out.push_back(repository / "examples/bbs");
  // Directory iteration has no fixed order; sorting makes the order of the seeds' directories
  // repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

// The directory above bbs tells apart files of the same name: x/bbs/log/y gives "x-y", and a file
// of the sample starts with "examples-".
std::string name_of(const fs::path& bbs, const fs::path& file) {
  return bbs.parent_path().filename().string() + "-" + file.filename().string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_seeds REPOSITORY OUTPUT\n";
    return 2;
  }
  const fs::path repository = argv[1], output = argv[2];
  corpus log_lines(output, "fuzz_log_line"), runs(output, "fuzz_analyser_run"),
      messages(output, "fuzz_message_line"),
      paths(output, "fuzz_path_split"), configs(output, "fuzz_settings"),
      directives(output, "fuzz_directive_line"),
      morvek_args(output, "fuzz_morvek_args"), zentravo_args(output, "fuzz_zentravo_args");

  for (const fs::path& bbs : bbs_directories(repository)) {
    for (const auto& entry : fs::directory_iterator(bbs)) {
      if (!entry.is_regular_file()) continue;
      std::string upper = entry.path().filename().string();
      // The cast to unsigned char is needed because toupper is undefined for negative values.
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (upper != "MORVEK.CFG") continue;
      const std::string text = read_bytes(entry.path());
      configs.add(name_of(bbs, entry.path()), text);
      // What follows the nine settings lines.
      int settings = 0;
      std::size_t at = 0;
      // Blank lines, a lone CR among them, and lines starting with '#' are passed over without
      // being counted. After the ninth setting `at` is the start of the next line, whatever that
      // holds.
      while (at < text.size() && settings < 9) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at && text[at] != '#' && !(end == at + 1 && text[at] == '\r')) ++settings;
        at = end + 1;
      }
      // A last line without a newline leaves `at` at size + 1, where substr would throw; with
      // nothing after the settings, no seed is written.
      if (at < text.size()) directives.add(name_of(bbs, entry.path()), text.substr(at));
    }
    if (!fs::is_directory(bbs / "log")) continue;
    for (const auto& entry : fs::directory_iterator(bbs / "log")) {
      if (!entry.is_regular_file()) continue;
      const std::string text = read_bytes(entry.path());
      const std::string name = name_of(bbs, entry.path());
      // Daily (yesterday 21 December) and weekly.
      log_lines.add(name + "-daily", std::string(4, '\0') + text);
      // Both variants put four bytes before the log text, so it starts at the same offset in each.
      log_lines.add(name + "-weekly", std::string(1, '\1') + std::string(3, '\0') + text);
      // FILE mode daily, LOG mode weekly with blank margins.
      runs.add(name + "-daily", std::string(4, '\0') + text);
      runs.add(name + "-weekly", std::string(1, '\7') + std::string(3, '\0') + text);
      int number = 0;
      for (const std::string& line : lines_of(text)) {
        // Counted before short lines are skipped, so the number in a seed's name is the line's
        // number in the log.
        ++number;
        // MMDDHHMM, two characters, the channel, then the code and the rest.
        if (line.size() < 15) continue;
        const std::size_t blank = line.find(' ', 12);
        // The code runs from offset 12 to the next blank or the line's end. With "MX 55" at offset
        // 12, the blank is at 14, the code is "MX" and the rest " 55", its leading blank kept.
        const std::string code = line.substr(12, blank == std::string::npos ? std::string::npos
                                                                            : blank - 12);
        const std::string rest = blank == std::string::npos ? "" : line.substr(blank);
        const std::string seed = name + "-" + std::to_string(number);
        // Random sizes below 5000, the clock at 0.
        if (code.size() == 2 && code[0] == 'M') messages.add(seed, "\x04" + std::string(4, '\0') + rest);
        // A code starting with D needs at least four characters: "DABC" is taken, "DAB" is not.
        if (code == "YD" || (code.size() > 3 && code[0] == 'D')) paths.add(seed, rest);
      }
    }
  }

  // The command lines of the fixtures, and the options one by one.
  for (const auto& entry : fs::directory_iterator(repository / "tests/morvek")) {
    if (!fs::exists(entry.path() / "fixture.txt")) continue;
    for (const std::string& line : lines_of(read_bytes(entry.path() / "fixture.txt")))
      if (line.rfind("args:", 0) == 0)
        morvek_args.add(entry.path().filename().string(), joined(words_of(line.substr(5))));
  }
  const std::vector<std::vector<std::string>> analyser_lines = {
      {"/N"}, {"-c"}, {"/T", "/N"}, {"/F", "7"}, {"/F", "123"}, {"/F", "-1"}, {"/F", "ab"},
      {"/U", "qz9zzz-1"}, {"/U", "abcdefgh"}, {"/U"}, {"/X", "/C"}, {"/C", "/X"}, {"/TT"}};
  // Names follow the table's order, so a line inserted in the middle renames the seeds after it.
  int number = 0;
  for (const auto& line : analyser_lines) morvek_args.add("options-" + std::to_string(++number), joined(line));

  // The extractor's cases, run on 10 April 1998 (bytes: year, month - 1,
  // day - 1).
  const std::string april_10th = std::string("\x07\xce\x03\x09", 4);
  for (const auto& entry : fs::directory_iterator(repository / "tests/zentravo/cases")) {
    for (const std::string& line : lines_of(read_bytes(entry.path()))) {
      if (line.rfind("args='", 0) != 0) continue;
      // The text starts at offset 6, after args=', and ends before the last quote: in args='/A /T'
      // that quote is at 11, so five characters are taken.
      const std::string args = line.substr(6, line.rfind('\'') - 6);
      // The date goes first, as four bytes: 07 ce is 1998, 03 is April and 09 the 10th.
      zentravo_args.add(entry.path().stem().string(), april_10th + joined(words_of(args)));
    }
  }
  const std::vector<std::vector<std::string>> extractor_lines = {
      {"/A"}, {"/A10"}, {"/A11"}, {"/AUTO"}, {"/M0"}, {"/M0", "/T"}, {"/M13", "/M3"},
      {"/m3", "/y1997"}, {"/T", "/M5"}, {"/C0", "/T"}, {"/C10", "/T"}, {"/Cx", "/T"},
      {"/F", "/T"}, {"/Y98", "/M1"}, {"/M12", "/Y1997"}, {"/TX", "/Q", "/t"}};
  // Starting again at "options-1" is no clash, as these seeds go to another corpus.
  number = 0;
  for (const auto& line : extractor_lines)
    zentravo_args.add("options-" + std::to_string(++number), april_10th + joined(line));

  std::cout << "seeds: " << log_lines.count() << " logs, " << messages.count() << " message lines, "
            << paths.count() << " paths, " << configs.count() << " configurations, "
            << directives.count() << " directive sections, "
            << morvek_args.count() << " + " << zentravo_args.count() << " command lines\n";
  return 0;
}
