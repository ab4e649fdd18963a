#pragma once
// The address of the disc image writer. Our cdrecord lists the writer at it and the engine
// picks it by it, so both read it from here.

namespace mavora {

inline constexpr const char* imageWriterAddress = "1000,0,0";

} // namespace mavora
