// One key exchange on fixed, public inputs, timed between fenced counter readings right after
// each run. Offers kReferenceExchanges and time_reference_exchange().
#pragma once

#include <cstdint>

namespace kexbench::bench {

// Key exchanges in one reference reading. The reference shares the core's state of the moment
// with the run just before it (a sibling thread, contended vector units, warm caches), so the
// report can express the run in multiples of it: measured in docs/studies/core-clock.md.
constexpr std::uint64_t kReferenceExchanges = 1;

// Counter ticks of kReferenceExchanges calls of crypto_key_exchange, with the same inputs every
// time (no secret: the scalar and the point are constants); with a key-object backend, of
// derivations on a context prepared once for them (CryptoPreparedExchange).
std::uint64_t time_reference_exchange();

}  // namespace kexbench::bench
