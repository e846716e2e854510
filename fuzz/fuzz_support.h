#pragma once
// What the fuzz targets share: a connection that delivers exactly the
// fuzzer's bytes and then its end, a seeded random source,
// and floating-point traps around the code under test (the programs run
// with them on, so a trap there is a finding; the fuzzer's own code runs
// without them). Used by one target process, from its one fuzzing thread.

#include "common/connection.h"
#include "game/random.h"

#include <cstddef>
#include <cstdint>
#include <thread>

namespace hexmarch::fuzz {

// A loopback connection whose far end writes the bytes and then ends its
// side; the near end is the reader's. Run the targets in a private network
// (scripts/fuzz.sh does): one listener per process, a connection per input.
class Fed_connection {
public:
    Fed_connection(const std::uint8_t* data, std::size_t size);
    // Ends the far side once the reader is done with its end.
    ~Fed_connection();
    Fed_connection(const Fed_connection&) = delete;
    Fed_connection& operator=(const Fed_connection&) = delete;

    // False when the loopback connect kept failing (noted on standard
    // error): the target skips the input.
    bool connected() const;
    // The reading end, once.
    Connection take_reading_end();

private:
    Connection reading_end;
    Connection feeding_end;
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
