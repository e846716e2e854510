// The text face of a connection as the server reads a client: whole lines
// of at most 255 characters, words capped by read_word, numbers read with
// the stream's own input. Whatever the bytes, every word is bounded, the
// reads end at the end of the input and nothing else happens.

#include "common/socket.h"
#include "fuzz/fuzz_support.h"
#include "server/word_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace hexmarch;
    fuzz::Fed_connection fed(data, size);
    if (!fed.connected())
        return 0;
    Socket stream(-1);
    stream.attach(fed.take_reading_end());
    std::string word;
    std::size_t words = 0;
    // Numbers after some words, as the commands read their fields.
    while (read_word(stream, word)) {
        if (word.size() > max_word_length)
            std::abort();
        if (++words > size)
            std::abort();  // more words than bytes: a read that took nothing
        if (word.size() % 3 == 0) {
            std::int32_t number = 0;
            if (!(stream >> number) && !stream.bad())
                stream.clear();
        }
    }
    return 0;
}
