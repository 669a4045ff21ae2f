// Music on the stream channels: a .MUZ piece decoded while it plays, from a ring of 0.75 s
// into a looping device buffer of 0.5 s, refilled by the 50 ms sound pump.
// Main thread, except StreamPumpMemory, MusicPump, MusicPumpAll and StreamEnd (pump thread,
// under SoundPumpLock).
#pragma once

#include <cstdint>

constexpr uint32_t kMusicRingBytes = 132300;          // 0.75 s of 44100 Hz stereo s16
constexpr uint32_t kMusicRefillBlock = 16384;         // the refill step's unit
constexpr uint32_t kStreamDeviceBytesStereo = 88200;  // 0.5 s
constexpr uint32_t kStreamDeviceBytesMono = 44100;
constexpr int kMusicDecodedOffset = 16384;  // where a frame's output lands in the block buffer
constexpr int kMusicDecodedRoom = 8192;

// 0 started, 1 failed (channel 5 or 6 only).
int MusicPlayFile(int channel, const char* name, int loopStart, int loopLength, int flags,
                  int frequency, int volume);
// 0, 1 or the device's failing result; channel 1..6.
int StreamStart(int channel, const uint8_t* source, uint32_t length, uint32_t loopStart,
                uint32_t loopLength, int flags, int frequency, int volume, int pan);
// Copies count bytes from source (zeros without one) into the device buffer at offset.
int StreamWrite(int channel, const uint8_t* source, uint32_t offset, uint32_t count);
// The source byte being heard now.
uint32_t StreamGetPlayPosition(int channel);
void StreamPumpMemory(int channel);
void MusicPump(int channel);
void MusicPumpAll();
// mode -1 silence, 0 continue, 1 after a loop restart.
void MusicFillRing(int channel, uint32_t count, int mode);
void MusicDecodeInto(int channel, uint8_t* destination, uint32_t count);
// Copies what is left of the last decoded frame; moves the cursor and count on.
void MusicTakeDecoded(int channel, uint8_t** destination, uint32_t* count);
// Stops and releases everything of the channel and clears its record (main thread).
void StreamFree(int channel);
// A piece that ran out, on the pump thread: silenced and marked; the main thread frees it.
void StreamEnd(int channel);
// Main thread: frees the channels StreamEnd marked and shows a pending stream message.
void ServiceEndedStreams();
// True while a channel waits for the main thread to free it.
bool StreamEndedMark(int channel);
