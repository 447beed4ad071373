// Build-time generator: reads the four atmospheric-noise blocks of the twelve
// monthly coefficient files and writes them as one constant C++ table.
// Usage: hf_generate_noise_tables <data folder> <output .cpp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct block {
  const char* name;  // header text up to the dimensions
  std::size_t count;
};

// In the order the table stores them, per month.
constexpr block BLOCKS[] = {{"fakp(29,16,6)", 2784}, {"fakabp(2,6)", 12}, {"dud(5,12,5)", 300},
                            {"fam(14,12)", 168}};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "hf_generate_noise_tables: %s\n", message.c_str());
  std::exit(1);
}

std::vector<double> read_block(const std::string& file, const block& b) {
  std::ifstream in(file);
  if (!in) fail("cannot open " + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(b.name, 0) == 0) break;
  }
  if (!in) fail(std::string("no block ") + b.name + " in " + file);
  std::vector<double> values;
  values.reserve(b.count);
  while (values.size() < b.count && std::getline(in, line)) {
    std::istringstream fields(line);
    std::string field;
    while (fields >> field) {
      char* end = nullptr;
      const double v = std::strtod(field.c_str(), &end);
      if (end == field.c_str() || *end != '\0') fail("bad number '" + field + "' in " + file);
      values.push_back(v);
    }
  }
  if (values.size() != b.count) fail(std::string("block ") + b.name + " of " + file + " is short");
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) fail("usage: hf_generate_noise_tables <data folder> <output .cpp>");
  std::ostringstream out;
  out << "// Generated from the monthly coefficient files in hf/data: do not edit.\n"
         "#include \"noise_tables.h\"\n\nnamespace hf {\n\n"
         "const double noise_coefficients[12 * NOISE_MONTH_VALUES] = {\n";
  out << std::setprecision(17);
  for (int month = 1; month <= 12; ++month) {
    char name[32];
    std::snprintf(name, sizeof name, "/COEFF%02dW.txt", month);
    const std::string file = std::string(argv[1]) + name;
    for (const block& b : BLOCKS) {
      for (double v : read_block(file, b)) out << v << ",\n";
    }
  }
  out << "};\n\n}  // namespace hf\n";
  std::ofstream o(argv[2]);
  o << out.str();
  if (!o) fail(std::string("cannot write ") + argv[2]);
  return 0;
}
