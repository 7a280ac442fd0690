// The whole analyser run over a fuzzed log: scan, report, per-user logs and
// directives (web pages, the history of the weeks and the numbers as data
// among them), in a scratch directory.
//
// Input: four parameter bytes (bit 0 of the first: weekly; bit 1: LOG mode;
// bit 2: blank box characters; bit 3: partial user log), then the log. The
// log is run twice, once with LF line ends and once with CR LF: the two runs
// must end the same way (both complete, or both with the same message) and
// leave the same files, byte for byte. A run never ends otherwise than by
// completing or by a message of the run's own.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "errors.h"
#include "fuzz_check.h"
#include "run.h"
#include "state.h"

namespace {

namespace fs = std::filesystem;

class fixed_clock : public edge::clock_source {
 public:
  int64_t now() const override { return 1797926400; }  // 2026-12-22 08:00 UTC
};

class recorded_console : public morvek::console {
 public:
  void print(std::string_view text) override { text_.append(text); }
  std::string text_;
};

const fs::path& scratch() {
  static const fs::path directory = [] {
    setenv("TZ", "UTC", 1);
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") +
                          "/fuzz_analyser_run.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) std::abort();
    return fs::path(name.data());
  }();
  return directory;
}

std::string configuration(uint8_t mode) {
  std::string cfg = "# Configuration of the fuzzed BBS\n";
  cfg += (mode & 8) ? "QZ9ZZZ 3 SI 5000\n" : "QZ9ZZZ 3 NO 5000\n";
  cfg += "log/\nMAIL.IN\nVHF UHF HF IDDEN\nREPORT.TXT\nECHO CALLBOOK\nQX1XX\n";
  cfg += (mode & 4) ? "1" : "0";
  cfg += (mode & 2) ? " LOG 0 0 0 0 0\n" : " FILE 0 0 0 0 0\n";
  cfg += "-STOP-\n"
         "1 ALL    COMPLETO Rapporto $G del $D\n"
         "0 QZ9ZZZ COMPLETO Senza righe marcate\n"
         "1 QA1ABC PARZIALE Statistiche $T\n"
         "0 QA1ABC VERIFICA\n"
         "1 ALL    PAGINA settimana.html\n"
         "0 ALL    PAGINA breve.html\n"
         "0 QA1ABC PAGINA qa1abc.html\n"
         "1 ALL    STORICO storico.html\n"
         "1 ALL    DATI settimana.json\n";
  return cfg;
}

struct outcome {
  std::string message;  // empty when the run completed
  std::string screen;
  std::map<std::string, std::string> files;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

outcome run_in(const fs::path& dir, const std::string& cfg, std::string_view log, bool weekly) {
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  fs::create_directories(dir / "log");
  write_file(dir / "MORVEK.CFG", cfg);
  write_file(dir / "log/MORVEK.51", log);
  if (chdir(dir.c_str()) != 0) std::abort();

  outcome result;
  recorded_console screen;
  fixed_clock clock;
  // No wait for an import lock: a report named like one (a.lck beside the
  // import file a.b) would stall every input.
  morvek::run_environment environment{screen, clock, (dir / "morvek").string(), "", "", {0, {}}};
  const std::vector<std::string> args =
      weekly ? std::vector<std::string>{"/T", "/F", "51"} : std::vector<std::string>{"/F", "51"};
  auto state = std::make_unique<morvek::run_state>();
  try {
    morvek::run(*state, args, environment);
  } catch (const morvek::fatal_error& failure) {
    result.message = failure.what();
  }
  result.screen = screen.text_;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), dir).string();
    if (name == "log/MORVEK.51") continue;
    result.files[name] = read_file(entry.path());
  }
  return result;
}

bool known_message(const std::string& message) {
  return message.empty() || message == "\nNon trovo il file di log\n\x07\n" ||
         message == "\nNon trovo la data corrispondente in questo log\n\x07\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzzing::input in(data, size);
  const uint8_t mode = in.byte();
  in.byte();
  in.byte();
  in.byte();
  const std::string_view text = in.rest();

  // The same lines with LF, and with CR LF, line ends: no line of the LF
  // text ends in a CR.
  std::string lf, crlf;
  for (char c : text) {
    if (c == '\n')
      while (!lf.empty() && lf.back() == '\r') lf.pop_back();
    lf += c;
  }
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }

  const std::string cfg = configuration(mode);
  const outcome a = run_in(scratch() / "lf", cfg, lf, mode & 1);
  const outcome b = run_in(scratch() / "crlf", cfg, crlf, mode & 1);
  FUZZ_CHECK(known_message(a.message), "the run ended with '%s'",
             fuzzing::visible(a.message).c_str());
  FUZZ_CHECK(a.message == b.message, "LF: '%s', CR LF: '%s'", fuzzing::visible(a.message).c_str(),
             fuzzing::visible(b.message).c_str());
  FUZZ_CHECK(a.screen == b.screen, "the screens differ");
  FUZZ_CHECK(a.files.size() == b.files.size(), "%zu files with LF, %zu with CR LF", a.files.size(),
             b.files.size());
  for (const auto& [name, bytes] : a.files) {
    auto other = b.files.find(name);
    FUZZ_CHECK(other != b.files.end(), "%s only with LF", name.c_str());
    FUZZ_CHECK(other->second == bytes, "%s differs between LF and CR LF", name.c_str());
  }
  // A completed run has its report; a failed one made none.
  FUZZ_CHECK(a.message.empty() == (a.files.count("REPORT.TXT") == 1), "report and outcome disagree");
  return 0;
}
