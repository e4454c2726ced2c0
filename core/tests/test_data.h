#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

// Reads a JSON file from this library's tests/data folder.
inline nlohmann::json read_test_json(const std::string& name) {
    std::ifstream in(std::string(KESTO_TEST_DATA_DIR) + "/" + name);
    if (!in) throw std::runtime_error("missing test data " + name);
    return nlohmann::json::parse(in);
}
