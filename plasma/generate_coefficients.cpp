// Build-time generator of the map coefficient tables.
//
// Reads the twelve monthly URSI-88 foF2 sets (ursiMM.asc) and the M(3000)F2
// block of the twelve CCIR sets (ccirMM.asc), MM = 11..22 for January to
// December, and writes a C++ source defining
//   fof2_coefficients[12 x 13 x 76 x 2] and m3000_coefficients[12 x 9 x 49 x 2],
// column-major (month fastest). Files are Fortran (1X,4E15.8): fields are split
// by width, since a negative value runs into the field before it.
//
// It also writes the CCIR foF2 sets (the first block of each ccirMM.asc) as
// ccir_fof2_coefficients, and the main-field coefficients of IGRF14.shc
// (degree n, order m, the value at each five-year epoch, nT) as igrf_*.
//
// Usage: generate_coefficients <coefficient folder> <output .cpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int MONTHS = 12;
constexpr int FOF2_J = 13, FOF2_K = 76;
constexpr int M3000_J = 9, M3000_K = 49;
constexpr int LEVELS = 2;
constexpr std::size_t FOF2_SET = FOF2_J * FOF2_K * LEVELS;     // 1976
constexpr std::size_t M3000_SET = M3000_J * M3000_K * LEVELS;  // 882
constexpr int FIELD = 15;

[[noreturn]] void die(const std::string& message) {
  std::cerr << "generate_coefficients: " << message << '\n';
  std::exit(1);
}

std::vector<float> read_fields(const std::string& path) {
  std::ifstream in(path);
  if (!in) die("cannot open " + path);
  std::vector<float> values;
  std::string line;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    if (line.size() < 1 + FIELD || (line.size() - 1) % FIELD != 0)
      die(path + " line " + std::to_string(line_no) + ": not a whole number of 15-character fields");
    for (std::size_t at = 1; at < line.size(); at += FIELD) {
      const std::string field = line.substr(at, FIELD);
      const char* begin = field.c_str();
      char* end = nullptr;
      errno = 0;
      const float v = std::strtof(begin, &end);
      while (end && *end == ' ') ++end;
      if (end == begin || (end && *end != '\0') || errno == ERANGE)
        die(path + " line " + std::to_string(line_no) + ": bad number '" + field + "'");
      values.push_back(v);
    }
  }
  return values;
}

std::string month_file(const std::string& dir, const char* stem, int month) {
  return dir + "/" + stem + std::to_string(month + 10) + ".asc";
}

void write_table(std::ostream& out, const char* name, const std::vector<float>& table) {
  out << "extern const float " << name << "[" << table.size() << "];\n";
  out << "const float " << name << "[" << table.size() << "] = {\n";
  char buf[32];
  for (std::size_t i = 0; i < table.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%.9gf", static_cast<double>(table[i]));
    out << buf << (i + 1 < table.size() ? "," : "") << ((i % 6 == 5) ? "\n" : " ");
  }
  out << "};\n";
}

// SHC: '#' comments; a header "nmin nmax epochs order step first last"; the
// epochs; then per coefficient "n m value..." (m < 0: h of order |m|).
void write_field(std::ostream& out, const std::string& path) {
  std::ifstream in(path);
  if (!in) die("cannot open " + path);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  if (lines.size() < 3) die(path + ": no coefficients");
  std::istringstream head(lines[0]);
  int nmin = 0, nmax = 0, epochs = 0;
  head >> nmin >> nmax >> epochs;
  if (!head || nmin != 1 || nmax < 1 || nmax > 13 || epochs < 2) die(path + ": unexpected header");
  std::vector<double> epoch(epochs);
  std::istringstream ep(lines[1]);
  for (double& e : epoch) ep >> e;
  if (!ep) die(path + ": unexpected epoch line");
  const std::size_t terms = static_cast<std::size_t>(nmax) * (nmax + 2);
  if (lines.size() != 2 + terms) die(path + ": " + std::to_string(lines.size() - 2) + " coefficients, expected " +
                                     std::to_string(terms));
  // Table order: g(n, 0) at row n*n - 1, g(n, m) at n*n + 2m - 2 and h(n, m)
  // at n*n + 2m - 1; each row holds the values at every epoch.
  std::vector<double> table(terms * epochs, 0.0);
  std::vector<bool> seen(terms, false);
  for (std::size_t i = 2; i < lines.size(); ++i) {
    std::istringstream row(lines[i]);
    int n = 0, m = 0;
    row >> n >> m;
    const int am = m < 0 ? -m : m;
    if (!row || n < 1 || n > nmax || am > n) die(path + ": bad degree or order in '" + lines[i] + "'");
    const std::size_t k = m == 0 ? static_cast<std::size_t>(n * n - 1)
                                 : static_cast<std::size_t>(n * n + 2 * am - (m > 0 ? 1 : 0)) - 1;
    if (seen[k]) die(path + ": coefficient given twice in '" + lines[i] + "'");
    seen[k] = true;
    for (int e = 0; e < epochs; ++e) row >> table[k * epochs + e];
    if (!row) die(path + ": short line '" + lines[i] + "'");
  }
  char buf[40];
  out << "extern const int igrf_degree;\nconst int igrf_degree = " << nmax << ";\n";
  out << "extern const int igrf_epoch_count;\nconst int igrf_epoch_count = " << epochs << ";\n";
  out << "extern const double igrf_epochs[" << epochs << "];\nconst double igrf_epochs[" << epochs << "] = {";
  for (int e = 0; e < epochs; ++e) {
    std::snprintf(buf, sizeof buf, "%.17g", epoch[e]);
    out << buf << (e + 1 < epochs ? ", " : "};\n");
  }
  out << "extern const double igrf_coefficients[" << table.size() << "];\n";
  out << "const double igrf_coefficients[" << table.size() << "] = {\n";
  for (std::size_t i = 0; i < table.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%.17g", table[i]);
    out << buf << (i + 1 < table.size() ? "," : "") << ((i % 8 == 7) ? "\n" : " ");
  }
  out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) die("usage: generate_coefficients <coefficient folder> <output .cpp>");
  const std::string dir = argv[1];

  std::vector<float> fof2(MONTHS * FOF2_SET), ccir_fof2(MONTHS * FOF2_SET), m3000(MONTHS * M3000_SET);
  for (int month = 1; month <= MONTHS; ++month) {
    const std::string ursi = month_file(dir, "ursi", month);
    const std::vector<float> f = read_fields(ursi);
    if (f.size() != FOF2_SET)
      die(ursi + ": " + std::to_string(f.size()) + " values, expected " + std::to_string(FOF2_SET));
    const std::string ccir = month_file(dir, "ccir", month);
    const std::vector<float> c = read_fields(ccir);
    if (c.size() != FOF2_SET + M3000_SET)
      die(ccir + ": " + std::to_string(c.size()) + " values, expected " +
          std::to_string(FOF2_SET + M3000_SET));
    // The file order is the table order without the month: j fastest, then k, then level.
    for (std::size_t i = 0; i < FOF2_SET; ++i) fof2[(month - 1) + MONTHS * i] = f[i];
    for (std::size_t i = 0; i < FOF2_SET; ++i) ccir_fof2[(month - 1) + MONTHS * i] = c[i];
    for (std::size_t i = 0; i < M3000_SET; ++i) m3000[(month - 1) + MONTHS * i] = c[FOF2_SET + i];
  }

  std::ostringstream out;
  out << "// Generated at build time from the published map coefficient files; do not edit.\n"
      << "namespace plasma {\n";
  write_table(out, "fof2_coefficients", fof2);
  write_table(out, "ccir_fof2_coefficients", ccir_fof2);
  write_table(out, "m3000_coefficients", m3000);
  write_field(out, dir + "/IGRF14.shc");
  out << "}  // namespace plasma\n";

  const std::string tmp = std::string(argv[2]) + ".tmp";
  {
    std::ofstream file(tmp);
    file << out.str();
    if (!file) die("cannot write " + tmp);
  }
  if (std::rename(tmp.c_str(), argv[2]) != 0) die(std::string("cannot write ") + argv[2]);
  return 0;
}
