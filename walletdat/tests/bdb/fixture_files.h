#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <ostream>

#include "error/error.h"

namespace walletdat::error {
// Failures print as their sentence in test output.
inline void PrintTo(const Error& error, std::ostream* out) {
    *out << error.display();
}
}  // namespace walletdat::error

// The generated wallet files in tests/data/generated (see tests/generator).
inline std::string generated_path(const std::string& name) {
    return std::string(KESTO_TEST_DATA_DIR) + "/generated/" + name;
}

inline std::vector<std::uint8_t> read_file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing test file " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> generated_file(const std::string& name) {
    return read_file_bytes(generated_path(name));
}

// What the generator says about each file it wrote.
inline nlohmann::json generated_manifest() {
    std::ifstream in(generated_path("fixtures.json"));
    if (!in) throw std::runtime_error("missing generated/fixtures.json");
    return nlohmann::json::parse(in)["fixtures"];
}
