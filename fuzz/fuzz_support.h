#pragma once
// What the fuzz targets share: a stream end that delivers exactly the
// fuzzer's bytes and then the end of the connection, a seeded random source,
// and floating-point traps around the code under test (the programs run
// with them on, so a trap there is a finding; the fuzzer's own code runs
// without them). Used by one target process, from its one fuzzing thread.

#include "game/random.h"

#include <cstddef>
#include <cstdint>
#include <thread>

namespace hexmarch::fuzz {

// A connected pair of stream sockets; bytes written to the feeding end are
// read from the other, then the reader sees the end of the stream.
class Fed_connection {
public:
    Fed_connection(const std::uint8_t* data, std::size_t size);
    ~Fed_connection();
    Fed_connection(const Fed_connection&) = delete;
    Fed_connection& operator=(const Fed_connection&) = delete;

    // The reading end; whoever attaches it to a Socket closes it.
    int take_reading_end();

private:
    int reading_end = -1;
    int feeding_end = -1;
    std::thread feeder;
};

// Draws from a small linear congruential generator: the same seed gives the
// same board every run.
class Seeded_random : public Random_source {
public:
    explicit Seeded_random(std::uint32_t seed) : state(seed) {}
    int draw() override;

private:
    std::uint32_t state;
};

// Division by zero, overflow and underflow trap while it lives. No handler
// of ours turns the trap into an exception, so the sanitizer reports it.
class Fp_traps_on {
public:
    Fp_traps_on();
    ~Fp_traps_on();
    Fp_traps_on(const Fp_traps_on&) = delete;
    Fp_traps_on& operator=(const Fp_traps_on&) = delete;
};

// Error boxes of the code under test go nowhere (they would flood the log).
void silence_error_boxes();

}  // namespace hexmarch::fuzz
