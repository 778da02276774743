// What the drelk-sim tests share: reading a file whole, and running the program with its input
// and output in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct SimResult {
    int Status;
    std::string Out;
    std::string Err;
};

class SimProcessTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("drelk-sim-test-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path File(const std::string& name, const std::string& content) {
        std::filesystem::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // drelk-sim with the given arguments, reading input on its standard input.
    SimResult Run(const std::string& args, const std::string& input = "") {
        const std::filesystem::path in = File("stdin", input);
        const std::filesystem::path out = dir_ / "stdout";
        const std::filesystem::path err = dir_ / "stderr";
        const std::string command = std::string(DRELK_SIM_PATH) + " " + args + " <" + in.string() +
                                    " >" + out.string() + " 2>" + err.string();
        const int status = std::system(command.c_str());
        return {WEXITSTATUS(status), ReadText(out), ReadText(err)};
    }

    std::filesystem::path dir_;
};
