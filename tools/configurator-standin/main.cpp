// Stands in for the configurator's hidden mode in tests of the service: started
// with a scale's address, it notes how it was called in "standin-call.txt" of
// its working directory and, when "standin-answer.txt" lies there, leaves that
// text as "<address>.q" in $TMPDIR, as the configurator leaves its result.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 2) return 2;
  const char* temporary = std::getenv("TMPDIR");
  std::ofstream call("standin-call.txt", std::ios::binary);
  call << argv[1] << '\n' << (temporary ? temporary : "") << '\n';
  std::ifstream answer("standin-answer.txt", std::ios::binary);
  if (!answer || !temporary) return 0;
  std::string text((std::istreambuf_iterator<char>(answer)), std::istreambuf_iterator<char>());
  std::ofstream(fs::path(temporary) / (std::string(argv[1]) + ".q"), std::ios::binary) << text;
  return 0;
}
