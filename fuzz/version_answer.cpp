// The online version check's answer reader: the body is found after the headers and read as
// a version, whatever the server sent; a version read back from its own text is unchanged.

#include "fuzz/FuzzSupport.h"
#include "version/ILVersion.h"

using namespace mavora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view answer = fuzz::bytesOf(data, size);
    const auto bodyStart = answerBodyStart(answer);
    FUZZ_CHECK(!answerIsOk(answer) || answer.starts_with("HTTP/"));
    const ILVersion direct = parseVersionText(answer);
    FUZZ_CHECK(parseVersionText(direct.text()).text() == direct.text());
    if (!bodyStart)
        return 0;
    FUZZ_CHECK(*bodyStart >= 2 && *bodyStart <= answer.size());
    FUZZ_CHECK(answer[*bodyStart - 1] == '\n');
    const ILVersion version = parseVersionText(answer.substr(*bodyStart));
    const ILVersion again = parseVersionText(version.text());
    FUZZ_CHECK(again.major == version.major && again.minor == version.minor &&
               again.release == version.release && again.build == version.build);
    return 0;
}
