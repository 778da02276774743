// px8tool: the command-line tool for sprite library files.
#include "foundation/output_file.h"
#include "px8tool_commands.h"

#include <iostream>
#include <streambuf>

namespace {

// A stream buffer over a TOutputFile, which buffers and remembers the first failure itself.
class TOutputFileBuffer : public std::streambuf {
public:
    explicit TOutputFileBuffer(TOutputFile& file) : File(file) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char byte = traits_type::to_char_type(c);
        return File.Write(&byte, 1) ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        return File.Write(data, static_cast<std::size_t>(size)) ? size : 0;
    }
    int sync() override { return File.Flush() ? 0 : -1; }

private:
    TOutputFile& File;
};

} // namespace

int main(int argc, char** argv) {
    auto standardOutput = TOutputFile::StandardOutput();
    TOutputFileBuffer buffer(*standardOutput);
    std::ostream out(&buffer);
    const int status = RunPx8Tool(std::vector<std::string>(argv + 1, argv + argc), out, std::cerr);
    // Output that never arrived is a failure, however well the command went.
    if (!standardOutput->Finish() && status == 0) {
        std::cerr << "px8tool: " << standardOutput->Error() << '\n';
        return 1;
    }
    return status;
}
