// File: velmor/pkg/vst3/vst3.h
//
// The VST 3 binary interface of Linux x86-64 as this module speaks it: base
// types, result codes, interface identifiers, the records that cross the
// boundary and the slot tables of every interface the module implements or
// calls. Everything here is plain data with the platform's layout; sizes and
// key offsets are pinned by static_asserts.
//
// Object model: an interface pointer points to an object whose first member
// is a pointer to its table of functions; every function takes the interface
// pointer as its first argument (declared `void* self` here, so one function
// can serve the sub-objects of an object that carries several interfaces).
// Interface identifiers are 16 bytes, compared byte for byte; Linux stores
// each of their four 32-bit words most significant byte first.
//
// Only velmor/pkg/vst3, velmor/pkg/plugin and its cbridge, and velmor/bridge
// use these declarations; the framework and the plug-ins never see them.
#ifndef VELMOR_PKG_VST3_VST3_H_
#define VELMOR_PKG_VST3_VST3_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmor::vst3 {

// ---------------------------------------------------------------------------
// Base types

using tresult = int32_t;
using TBool = uint8_t;     // 0 false, any other value true
using char16 = char16_t;   // one UTF-16 code unit
using String128 = char16[128];
using TUID = char[16];     // raw 16 bytes (may hold zeros)
using FIDString = const char*;

// ---------------------------------------------------------------------------
// Result codes (Linux values; "true" is 0)

inline constexpr tresult kResultOk = 0;
// Shares the value 0 with kResultOk, so a yes/no answer such as canResize must be compared with
// kResultTrue: used directly as a C++ condition, a yes reads as false and a no (1) reads as true.
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;
// The one negative code in this set; the failures above are positive. A test such as `result < 0`
// would therefore miss kInvalidArgument or kNotImplemented, so compare with kResultOk instead.
inline constexpr tresult kNoInterface = -1;

// ---------------------------------------------------------------------------
// Interface identifiers

using IID = std::array<uint8_t, 16>;

// SameIID(raw, iid): true when the 16 bytes at `raw` are `iid`. `raw` must
// not be null.
inline bool SameIID(const void* raw, const IID& iid) {
  // A byte compare over the full 16 bytes is needed because identifiers may contain zeros. The
  // FUnknown identifier begins with eight of them, so a string compare would stop at the first
  // byte and match any other identifier that starts with zero.
  return std::memcmp(raw, iid.data(), iid.size()) == 0;
}

inline constexpr IID Steinberg_FUnknown_iid = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                               0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// Shows the word order at work: the first 32-bit word, 0x22888DDB, is stored as 22 88 8D DB.
// Writing it as a native little-endian integer would give DB 8D 88 22 and no lookup would match.
inline constexpr IID Steinberg_IPluginBase_iid = {0x22, 0x88, 0x8D, 0xDB, 0x15, 0x6E, 0x45, 0xAE,
                                                  0x83, 0x58, 0xB3, 0x48, 0x08, 0x19, 0x06, 0x25};
inline constexpr IID Steinberg_IPluginFactory_iid = {0x7A, 0x4D, 0x81, 0x1C, 0x52, 0x11, 0x4A, 0x1F,
                                                     0xAE, 0xD9, 0xD2, 0xEE, 0x0B, 0x43, 0xBF, 0x9F};
// The interface behind this identifier extends the plain factory with more slots.
// Steinberg_IPluginFactoryVtbl ends at createInstance, so an object that has just that table must
// not answer to this identifier: the caller would read a function pointer past its end.
inline constexpr IID Steinberg_IPluginFactory2_iid = {0x00, 0x07, 0xB6, 0x50, 0xF2, 0x4B, 0x4C, 0x0B,
                                                      0xA4, 0x64, 0xED, 0xB9, 0xF0, 0x0B, 0x2A, 0xBB};
inline constexpr IID Steinberg_IPluginFactory3_iid = {0x45, 0x55, 0xA2, 0xAB, 0xC1, 0x23, 0x4E, 0x57,
                                                      0x9B, 0x12, 0x29, 0x10, 0x36, 0x87, 0x89, 0x31};
inline constexpr IID Steinberg_Vst_IComponent_iid = {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01,
                                                     0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
inline constexpr IID Steinberg_Vst_IAudioProcessor_iid = {0x42, 0x04, 0x3F, 0x99, 0xB7, 0xDA, 0x45, 0x3C,
                                                          0xA5, 0x69, 0xE7, 0x9D, 0x9A, 0xAE, 0xC3, 0x3D};
inline constexpr IID Steinberg_Vst_IEditController_iid = {0xDC, 0xD7, 0xBB, 0xE3, 0x77, 0x42, 0x44, 0x8D,
                                                          0xA8, 0x74, 0xAA, 0xCC, 0x97, 0x9C, 0x75, 0x9E};
inline constexpr IID Steinberg_Vst_IEditController2_iid = {0x7F, 0x4E, 0xFE, 0x59, 0xF3, 0x20, 0x49, 0x67,
                                                           0xAC, 0x27, 0xA3, 0xAE, 0xAF, 0xB6, 0x30, 0x38};
inline constexpr IID Steinberg_Vst_IMidiMapping_iid = {0xDF, 0x0F, 0xF9, 0xF7, 0x49, 0xB7, 0x46, 0x69,
                                                       0xB6, 0x3A, 0xB7, 0x32, 0x7A, 0xDB, 0xF5, 0xE5};
inline constexpr IID Steinberg_Vst_IUnitInfo_iid = {0x3D, 0x4B, 0xD6, 0xB5, 0x91, 0x3A, 0x4F, 0xD2,
                                                    0xA8, 0x86, 0xE7, 0x68, 0xA5, 0xEB, 0x92, 0xC1};
inline constexpr IID Steinberg_Vst_IConnectionPoint_iid = {0x70, 0xA4, 0x15, 0x6F, 0x6E, 0x6E, 0x40, 0x26,
                                                           0x98, 0x91, 0x48, 0xBF, 0xAA, 0x60, 0xD8, 0xD1};
inline constexpr IID Steinberg_IPlugView_iid = {0x5B, 0xC3, 0x25, 0x07, 0xD0, 0x60, 0x49, 0xEA,
                                                0xA6, 0x15, 0x1B, 0x52, 0x2B, 0x75, 0x5B, 0x29};
inline constexpr IID Steinberg_IPlugViewContentScaleSupport_iid = {
    0x65, 0xED, 0x96, 0x90, 0x8A, 0xC4, 0x45, 0x25, 0x8A, 0xAD, 0xEF, 0x7A, 0x72, 0xEA, 0x70, 0x3F};
inline constexpr IID Steinberg_IPlugFrame_iid = {0x36, 0x7F, 0xAF, 0x01, 0xAF, 0xA9, 0x46, 0x93,
                                                 0x8D, 0x4D, 0xA2, 0xA0, 0xED, 0x08, 0x82, 0xA3};
inline constexpr IID Steinberg_Linux_IRunLoop_iid = {0x18, 0xC3, 0x53, 0x66, 0x97, 0x76, 0x4F, 0x1A,
                                                     0x9C, 0x5B, 0x83, 0x85, 0x7A, 0x87, 0x13, 0x89};
inline constexpr IID Steinberg_Linux_ITimerHandler_iid = {0x10, 0xBD, 0xD9, 0x4F, 0x41, 0x42, 0x47, 0x74,
                                                          0x82, 0x1F, 0xAD, 0x8F, 0xEC, 0xA7, 0x2C, 0xA9};
inline constexpr IID Steinberg_Linux_IEventHandler_iid = {0x56, 0x1E, 0x65, 0xC9, 0x13, 0xA0, 0x49, 0x6F,
                                                          0x81, 0x3A, 0x2C, 0x35, 0x65, 0x4D, 0x79, 0x83};
inline constexpr IID Steinberg_IBStream_iid = {0xC3, 0xBF, 0x6E, 0xA2, 0x30, 0x99, 0x47, 0x52,
                                               0x9B, 0x6B, 0xF9, 0x90, 0x1E, 0xE3, 0x3E, 0x9B};
inline constexpr IID Steinberg_Vst_IComponentHandler_iid = {0x93, 0xA0, 0xBE, 0xA3, 0x0B, 0xD0, 0x45, 0xDB,
                                                            0x8E, 0x89, 0x0B, 0x0C, 0xC1, 0xE4, 0x6A, 0xC6};
inline constexpr IID Steinberg_Vst_IComponentHandler2_iid = {0xF0, 0x40, 0xB4, 0xB3, 0xA3, 0x60, 0x45, 0xEC,
                                                             0xAB, 0xCD, 0xC0, 0x45, 0xB4, 0xD5, 0xA2, 0xCC};
inline constexpr IID Steinberg_Vst_IEventList_iid = {0x3A, 0x2C, 0x42, 0x14, 0x34, 0x63, 0x49, 0xFE,
                                                     0xB2, 0xC4, 0xF3, 0x97, 0xB9, 0x69, 0x5A, 0x44};
inline constexpr IID Steinberg_Vst_IParameterChanges_iid = {0xA4, 0x77, 0x96, 0x63, 0x0B, 0xB6, 0x4A, 0x56,
                                                            0xB4, 0x43, 0x84, 0xA8, 0x46, 0x6F, 0xEB, 0x9D};
inline constexpr IID Steinberg_Vst_IParamValueQueue_iid = {0x01, 0x26, 0x3A, 0x18, 0xED, 0x07, 0x4F, 0x6F,
                                                           0x98, 0xC9, 0xD3, 0x56, 0x46, 0x86, 0xF9, 0xBA};
inline constexpr IID Steinberg_Vst_IProcessContextRequirements_iid = {
    0x2A, 0x65, 0x43, 0x03, 0xEF, 0x76, 0x4E, 0x3D, 0x95, 0xB5, 0xFE, 0x83, 0x73, 0x0E, 0xF6, 0xD0};
inline constexpr IID Steinberg_Vst_IHostApplication_iid = {0x58, 0xE5, 0x95, 0xCC, 0xDB, 0x2D, 0x49, 0x69,
                                                           0x8B, 0x6A, 0xAF, 0x8C, 0x36, 0xA6, 0x64, 0xE5};
inline constexpr IID Steinberg_Vst_IUnitHandler_iid = {0x4B, 0x51, 0x47, 0xF8, 0x46, 0x54, 0x48, 0x6B,
                                                       0x8D, 0xAB, 0x30, 0xBA, 0x16, 0x3A, 0x3C, 0x56};
inline constexpr IID Steinberg_Vst_INoteExpressionController_iid = {
    0xB7, 0xF8, 0xF8, 0x59, 0x41, 0x23, 0x48, 0x72, 0x91, 0x16, 0x95, 0x81, 0x4F, 0x37, 0x21, 0xA3};
inline constexpr IID Steinberg_Vst_IProgramListData_iid = {0x86, 0x83, 0xB0, 0x1F, 0x7B, 0x35, 0x4F, 0x70,
                                                           0xA2, 0x65, 0x1D, 0xEC, 0x35, 0x3A, 0xF4, 0xFF};

// ---------------------------------------------------------------------------
// Constants

// Media types, bus directions, bus types and bus flags.
inline constexpr int32_t kAudio = 0;
inline constexpr int32_t kEvent = 1;
inline constexpr int32_t kInput = 0;
// Direction and media type are separate arguments that share the values 0 and 1. In
// getBusCount(self, type, dir) the pair (1, 0) means event inputs while (0, 1) means audio
// outputs, and the compiler cannot notice a swap.
inline constexpr int32_t kOutput = 1;
inline constexpr int32_t kMain = 0;
inline constexpr int32_t kAux = 1;
// Goes into Steinberg_Vst_BusInfo::flags, which is a bit set, so test it with & rather than ==.
inline constexpr uint32_t kDefaultActive = 0x1;

// Symbolic sample sizes, process modes.
inline constexpr int32_t kSample32 = 0;
// Decides which member of the Steinberg_Vst_AudioBusBuffers union holds the channel pointers:
// channelBuffers64 for this value, channelBuffers32 for kSample32.
inline constexpr int32_t kSample64 = 1;
inline constexpr int32_t kRealtime = 0;
inline constexpr int32_t kPrefetch = 1;
inline constexpr int32_t kOffline = 2;

// IBStream seek modes.
inline constexpr int32_t kIBSeekSet = 0;
// Relative to the current position, so the offset passed to seek may be negative; kIBSeekEnd
// counts from the end in the same way.
inline constexpr int32_t kIBSeekCur = 1;
inline constexpr int32_t kIBSeekEnd = 2;

// Restart flags of IComponentHandler::restartComponent.
inline constexpr int32_t kLatencyChanged = 0x8;

// Parameter flags and special identifiers.
inline constexpr int32_t kCanAutomate = 0x1;
// Parameter flags are combined with | in Steinberg_Vst_ParameterInfo::flags. An automatable
// program-change list has 0x1 | 0x8 | 0x8000 = 0x8009.
inline constexpr int32_t kIsList = 0x8;
inline constexpr int32_t kIsProgramChange = 0x8000;
// All 32 bits set, the largest uint32_t. Parameter identifiers are unsigned, so this one value is
// taken out of their range and must not be given to a real parameter.
inline constexpr uint32_t kNoParamId = 0xFFFFFFFF;
inline constexpr int32_t kRootUnitId = 0;
// Has to differ from 0, because 0 is the root unit itself. The root reports this value as its
// parent, while a unit directly below it reports kRootUnitId.
inline constexpr int32_t kNoParentUnitId = -1;
inline constexpr int32_t kNoProgramListId = -1;

// Process-context state bits.
inline constexpr uint32_t kPlaying = 0x2;
// Says that looping is switched on, whereas kCycleValid says that cycleStartMusic and
// cycleEndMusic hold usable positions. The two are independent, so code that wraps at the loop end
// needs both.
inline constexpr uint32_t kCycleActive = 0x4;
inline constexpr uint32_t kRecording = 0x8;
inline constexpr uint32_t kSystemTimeValid = 0x100;
// The bits whose names end in Valid guard fields of Steinberg_Vst_ProcessContext; a field whose
// bit is clear must be ignored, whatever it holds. For example, state 0x2602 is 0x2 + 0x200 +
// 0x400 + 0x2000: playing, with musical position, tempo and time signature filled in.
inline constexpr uint32_t kProjectTimeMusicValid = 0x200;
inline constexpr uint32_t kTempoValid = 0x400;
inline constexpr uint32_t kBarPositionValid = 0x800;
inline constexpr uint32_t kCycleValid = 0x1000;
inline constexpr uint32_t kTimeSigValid = 0x2000;
// Covers two fields together, smpteOffsetSubframes and frameRate, since an offset counted in
// frames means nothing without the rate.
inline constexpr uint32_t kSmpteValid = 0x4000;
inline constexpr uint32_t kClockValid = 0x8000;
// The sequence skips 0x10000 between kClockValid and this bit, so the values cannot be produced by
// simply shifting along the list.
inline constexpr uint32_t kContTimeValid = 0x20000;
inline constexpr uint32_t kChordValid = 0x40000;

// Event types.
inline constexpr uint16_t kNoteOnEvent = 0;
// The event type selects the union member of Steinberg_Vst_Event that may be read: this one goes
// with noteOff, kNoteOnEvent with noteOn, and so on down the list.
inline constexpr uint16_t kNoteOffEvent = 1;
inline constexpr uint16_t kDataEvent = 2;
inline constexpr uint16_t kPolyPressureEvent = 3;
inline constexpr uint16_t kNoteExpressionValueEvent = 4;
inline constexpr uint16_t kNoteExpressionTextEvent = 5;
inline constexpr uint16_t kChordEvent = 6;
inline constexpr uint16_t kScaleEvent = 7;
// The top of the uint16_t range, far from the values 0 to 7 above, so a table indexed directly by
// event type needs a separate case for it.
inline constexpr uint16_t kLegacyMIDICCOutEvent = 65535;

// Factory flags and class-record constants.
inline constexpr int32_t kFactoryFlagUnicode = 0x10;
// The largest int32_t, used as PClassInfo::cardinality to say that the class may be instantiated
// any number of times.
inline constexpr int32_t kManyInstances = 0x7FFFFFFF;
// Goes into PClassInfo::category and is compared as text by the host, so the spelling, capitals
// and spaces matter. With its terminator it takes 19 of the 32 bytes there.
inline constexpr char kVstAudioEffectClass[] = "Audio Module Class";
inline constexpr char kViewTypeEditor[] = "editor";
// Names the window system of the parent passed to attached. Type names arrive as plain char
// pointers from the other side, so compare their characters; equal text will generally sit at a
// different address.
inline constexpr char kPlatformTypeX11EmbedWindowID[] = "X11EmbedWindowID";

// Speaker arrangements (bit sets, lowest bit first = channel order).
inline constexpr uint64_t kSpeakerArrMono = 0x80000;
// Bits 0 and 1, left then right. The number of channels in an arrangement is its number of set
// bits, here two. Mono has a bit of its own (bit 19), so it is not a subset of stereo and cannot
// be recognised by masking with 0x3.
inline constexpr uint64_t kSpeakerArrStereo = 0x3;
inline constexpr uint64_t kSpeakerArr40Music = 0x33;  // L R Ls Rs
// Bits 0, 1, 2, 4 and 5, which is five channels. It is 5.1 without bit 3, the low-frequency
// channel, so the left surround (bit 4) is channel index 3 here but index 4 in kSpeakerArr51.
inline constexpr uint64_t kSpeakerArr50 = 0x37;
inline constexpr uint64_t kSpeakerArr51 = 0x3F;
// Bits 0, 1, 2, 4, 5, 9 and 10, seven channels. The 7.1 value below adds bit 3 and so moves the
// four channels after it up by one index.
inline constexpr uint64_t kSpeakerArr70Music = 0x637;
inline constexpr uint64_t kSpeakerArr71Music = 0x63F;

// MIDI controller numbers of IMidiMapping: 0..127 controllers, then these.
inline constexpr int16_t kAfterTouch = 128;
inline constexpr int16_t kPitchBend = 129;
// A count, not a controller: valid numbers run from 0 to 129. A flat table for 16 channels needs
// 16 * 130 = 2080 entries, and channel 15 with pitch bend lands on the last, 15 * 130 + 129 =
// 2079.
inline constexpr int16_t kCountCtrlNumber = 130;

// ---------------------------------------------------------------------------
// Records

struct Steinberg_PFactoryInfo {
  // The text fields are fixed arrays inside the record, so a copy must be cut to fit and keep its
  // terminator: at most 63 bytes of text here, 255 in url and 127 in email.
  char vendor[64];
  char url[256];
  char email[128];
  int32_t flags;
};
// 64 + 256 + 128 bytes of text end at 448, already a multiple of 4, so flags follows without
// padding and the total is 452.
static_assert(sizeof(Steinberg_PFactoryInfo) == 452 && alignof(Steinberg_PFactoryInfo) == 4);
static_assert(offsetof(Steinberg_PFactoryInfo, url) == 64);
static_assert(offsetof(Steinberg_PFactoryInfo, email) == 320);
static_assert(offsetof(Steinberg_PFactoryInfo, flags) == 448);

struct Steinberg_PClassInfo {
  // Raw identifier bytes, not text: it has no terminator and may hold zeros, so copy exactly 16
  // bytes. Plain char is signed on this platform, so a byte such as 0xE8 reads as a negative
  // number unless it is cast to uint8_t.
  char cid[16];
  // How many instances may exist; kManyInstances sets no practical limit.
  int32_t cardinality;
  char category[32];
  char name[64];
};
static_assert(sizeof(Steinberg_PClassInfo) == 116 && alignof(Steinberg_PClassInfo) == 4);
static_assert(offsetof(Steinberg_PClassInfo, cardinality) == 16);
static_assert(offsetof(Steinberg_PClassInfo, category) == 20);
static_assert(offsetof(Steinberg_PClassInfo, name) == 52);

// Passed to setupProcessing before the component is made active, and fixes the conditions under
// which process will later run. The three int32_t fields end at 12, and four bytes of padding
// bring sampleRate to its 8-byte boundary at 16.
struct Steinberg_Vst_ProcessSetup {
  int32_t processMode;
  int32_t symbolicSampleSize;
  // An upper limit, not the size of each block: ProcessData::numSamples may be smaller and may
  // change from call to call. Size working buffers from this value so that process need not
  // allocate.
  int32_t maxSamplesPerBlock;
  double sampleRate;
};
static_assert(sizeof(Steinberg_Vst_ProcessSetup) == 24 && alignof(Steinberg_Vst_ProcessSetup) == 8);
static_assert(offsetof(Steinberg_Vst_ProcessSetup, maxSamplesPerBlock) == 8);
static_assert(offsetof(Steinberg_Vst_ProcessSetup, sampleRate) == 16);

// One bus of audio. The channel pointers form an array of numChannels entries, each pointing to
// the samples of one channel; channels are not interleaved.
struct Steinberg_Vst_AudioBusBuffers {
  int32_t numChannels;
  // Bit n set means that channel n is silent, so a stereo bus with both channels silent has 0x3.
  // Build the mask with a 64-bit one, as shifting a plain int 1 by 32 or more is undefined.
  uint64_t silenceFlags;
  // Both members occupy the same eight bytes at offset 16 and nothing in this record tells them
  // apart. ProcessData::symbolicSampleSize does, so check it before following either pointer.
  union {
    float** channelBuffers32;
    double** channelBuffers64;
  };
};
static_assert(sizeof(Steinberg_Vst_AudioBusBuffers) == 24 && alignof(Steinberg_Vst_AudioBusBuffers) == 8);
static_assert(offsetof(Steinberg_Vst_AudioBusBuffers, silenceFlags) == 8);
static_assert(offsetof(Steinberg_Vst_AudioBusBuffers, channelBuffers32) == 16);
static_assert(offsetof(Steinberg_Vst_AudioBusBuffers, channelBuffers64) == 16);

// framesPerSecond is a whole number, so a rate such as 29.97 cannot be expressed by it alone;
// flags carries the modifiers that turn a nominal 30 into it.
struct Steinberg_Vst_FrameRate {
  uint32_t framesPerSecond;
  uint32_t flags;
};
static_assert(sizeof(Steinberg_Vst_FrameRate) == 8 && alignof(Steinberg_Vst_FrameRate) == 4);

// Two single bytes and a 16-bit mask pack into four bytes, which lets the chord sit at offset 88
// of the process context and leaves the next int32_t aligned at 92 without padding.
struct Steinberg_Vst_Chord {
  uint8_t keyNote;
  uint8_t rootNote;
  int16_t chordMask;
};
static_assert(sizeof(Steinberg_Vst_Chord) == 4 && alignof(Steinberg_Vst_Chord) == 2);

// The transport as it stands at the first sample of a block. Padding occurs in two places: four
// bytes after state, to align sampleRate, and four after samplesToNextClock, which ends at 108
// while the size must be a multiple of 8, hence 112.
struct Steinberg_Vst_ProcessContext {
  // The bit set to check first, made of the process-context state bits above. sampleRate and
  // projectTimeSamples have no valid bit of their own.
  uint32_t state;
  double sampleRate;
  // Signed, so arithmetic on it must cope with positions before the project start. In particular,
  // % gives a negative remainder for a negative position.
  int64_t projectTimeSamples;
  int64_t systemTime;
  int64_t continousTimeSamples;
  // Counted in quarter notes, not in samples or beats of the time signature. At 120 beats per
  // minute and 48000 Hz a quarter note lasts 24000 samples, so a block of 480 samples advances the
  // position by 0.02.
  double projectTimeMusic;
  // The start of the current bar, also in quarter notes. In an unbroken 4/4, position 9.5 lies in
  // the bar that starts at 8.0, and the difference of 1.5 is the place within the bar.
  double barPositionMusic;
  double cycleStartMusic;
  double cycleEndMusic;
  double tempo;
  int32_t timeSigNumerator;
  int32_t timeSigDenominator;
  Steinberg_Vst_Chord chord;
  // Counted in subframes of 1/80 of a frame, so 80 of them make one frame at the rate given by
  // frameRate.
  int32_t smpteOffsetSubframes;
  Steinberg_Vst_FrameRate frameRate;
  // The distance to a MIDI clock, of which there are 24 to a quarter note. At 120 beats per minute
  // and 48000 Hz the clocks lie 1000 samples apart. The value is signed, as the nearest clock may
  // already have passed.
  int32_t samplesToNextClock;
};
static_assert(sizeof(Steinberg_Vst_ProcessContext) == 112 && alignof(Steinberg_Vst_ProcessContext) == 8);
static_assert(offsetof(Steinberg_Vst_ProcessContext, sampleRate) == 8);
static_assert(offsetof(Steinberg_Vst_ProcessContext, projectTimeSamples) == 16);
static_assert(offsetof(Steinberg_Vst_ProcessContext, systemTime) == 24);
static_assert(offsetof(Steinberg_Vst_ProcessContext, continousTimeSamples) == 32);
static_assert(offsetof(Steinberg_Vst_ProcessContext, projectTimeMusic) == 40);
static_assert(offsetof(Steinberg_Vst_ProcessContext, barPositionMusic) == 48);
static_assert(offsetof(Steinberg_Vst_ProcessContext, cycleStartMusic) == 56);
static_assert(offsetof(Steinberg_Vst_ProcessContext, cycleEndMusic) == 64);
static_assert(offsetof(Steinberg_Vst_ProcessContext, tempo) == 72);
static_assert(offsetof(Steinberg_Vst_ProcessContext, timeSigNumerator) == 80);
static_assert(offsetof(Steinberg_Vst_ProcessContext, timeSigDenominator) == 84);
static_assert(offsetof(Steinberg_Vst_ProcessContext, chord) == 88);
static_assert(offsetof(Steinberg_Vst_ProcessContext, smpteOffsetSubframes) == 92);
static_assert(offsetof(Steinberg_Vst_ProcessContext, frameRate) == 96);
static_assert(offsetof(Steinberg_Vst_ProcessContext, samplesToNextClock) == 104);

// Declared ahead of their definitions because ProcessData holds pointers to them, while the table
// of IEventList in turn needs the event record that is defined later.
struct Steinberg_Vst_IParameterChanges;
struct Steinberg_Vst_IEventList;

// Everything one process call works on. Five int32_t fields take 20 bytes, padding fills up to 24,
// and seven pointers bring the size to 80. The record and what it points to belong to the caller
// and are meant for the duration of that call, so nothing here should be kept afterwards.
struct Steinberg_Vst_ProcessData {
  int32_t processMode;
  int32_t symbolicSampleSize;
  // May be 0: a host can call process just to deliver parameter changes, with no audio to render.
  // Loops over samples must then do nothing while the parameter queues are still read.
  int32_t numSamples;
  int32_t numInputs;
  int32_t numOutputs;
  // An array of numInputs bus records, as outputs is one of numOutputs. Check the count before
  // touching the first entry.
  Steinberg_Vst_AudioBusBuffers* inputs;
  Steinberg_Vst_AudioBusBuffers* outputs;
  Steinberg_Vst_IParameterChanges* inputParameterChanges;
  // Optional, like the event lists and the process context: test these pointers for null before
  // calling through them.
  Steinberg_Vst_IParameterChanges* outputParameterChanges;
  Steinberg_Vst_IEventList* inputEvents;
  Steinberg_Vst_IEventList* outputEvents;
  Steinberg_Vst_ProcessContext* processContext;
};
static_assert(sizeof(Steinberg_Vst_ProcessData) == 80 && alignof(Steinberg_Vst_ProcessData) == 8);
static_assert(offsetof(Steinberg_Vst_ProcessData, numSamples) == 8);
static_assert(offsetof(Steinberg_Vst_ProcessData, numOutputs) == 16);
static_assert(offsetof(Steinberg_Vst_ProcessData, inputs) == 24);
static_assert(offsetof(Steinberg_Vst_ProcessData, outputs) == 32);
static_assert(offsetof(Steinberg_Vst_ProcessData, inputParameterChanges) == 40);
static_assert(offsetof(Steinberg_Vst_ProcessData, outputParameterChanges) == 48);
static_assert(offsetof(Steinberg_Vst_ProcessData, inputEvents) == 56);
static_assert(offsetof(Steinberg_Vst_ProcessData, outputEvents) == 64);
static_assert(offsetof(Steinberg_Vst_ProcessData, processContext) == 72);

struct Steinberg_Vst_BusInfo {
  int32_t mediaType;
  int32_t direction;
  int32_t channelCount;
  // An array inside the record, not a pointer: 128 UTF-16 units take 256 bytes, and the last
  // usable unit is needed for the terminator, which leaves 127 for text. This is why busType
  // starts at 12 + 256 = 268.
  String128 name;
  int32_t busType;
  uint32_t flags;
};
static_assert(sizeof(Steinberg_Vst_BusInfo) == 276 && alignof(Steinberg_Vst_BusInfo) == 4);
static_assert(offsetof(Steinberg_Vst_BusInfo, channelCount) == 8);
static_assert(offsetof(Steinberg_Vst_BusInfo, name) == 12);
static_assert(offsetof(Steinberg_Vst_BusInfo, busType) == 268);
static_assert(offsetof(Steinberg_Vst_BusInfo, flags) == 272);

// Names one channel of one bus for getRoutingInfo, which takes one such record for the input side
// and fills in another for the output side. A channel of -1 stands for all channels of the bus.
struct Steinberg_Vst_RoutingInfo {
  int32_t mediaType;
  int32_t busIndex;
  int32_t channel;
};
static_assert(sizeof(Steinberg_Vst_RoutingInfo) == 12 && alignof(Steinberg_Vst_RoutingInfo) == 4);

struct Steinberg_Vst_ParameterInfo {
  // The stable name of the parameter in the other calls, as opposed to its index in
  // getParameterInfo. Automation and saved projects refer to it, so a changed identifier breaks
  // them even if the order stays the same.
  uint32_t id;
  String128 title;
  String128 shortTitle;
  String128 units;
  // The number of steps, one less than the number of states; 0 means continuous and 1 an on/off
  // switch. With stepCount 3 the four states lie at 0, 1/3, 2/3 and 1, and a normalized 0.5
  // becomes min(3, int(0.5 * 4)) = state 2.
  int32_t stepCount;
  // Lies in 0 to 1 like other normalized values, not in the units shown to the user. The three
  // strings end at 4 + 3 * 256 = 772 and stepCount at 776, already a multiple of 8, so no padding
  // is needed before it.
  double defaultNormalizedValue;
  int32_t unitId;
  int32_t flags;
};
static_assert(sizeof(Steinberg_Vst_ParameterInfo) == 792 && alignof(Steinberg_Vst_ParameterInfo) == 8);
static_assert(offsetof(Steinberg_Vst_ParameterInfo, title) == 4);
static_assert(offsetof(Steinberg_Vst_ParameterInfo, shortTitle) == 260);
static_assert(offsetof(Steinberg_Vst_ParameterInfo, units) == 516);
static_assert(offsetof(Steinberg_Vst_ParameterInfo, stepCount) == 772);
static_assert(offsetof(Steinberg_Vst_ParameterInfo, defaultNormalizedValue) == 776);
static_assert(offsetof(Steinberg_Vst_ParameterInfo, unitId) == 784);
static_assert(offsetof(Steinberg_Vst_ParameterInfo, flags) == 788);

struct Steinberg_Vst_UnitInfo {
  int32_t id;
  // Links the units into a tree: a parent's id, or kNoParentUnitId for the root.
  int32_t parentUnitId;
  String128 name;
  // Must match the id of a Steinberg_Vst_ProgramListInfo, or be kNoProgramListId when the unit has
  // no programs.
  int32_t programListId;
};
static_assert(sizeof(Steinberg_Vst_UnitInfo) == 268 && alignof(Steinberg_Vst_UnitInfo) == 4);
static_assert(offsetof(Steinberg_Vst_UnitInfo, name) == 8);
static_assert(offsetof(Steinberg_Vst_UnitInfo, programListId) == 264);

struct Steinberg_Vst_ProgramListInfo {
  int32_t id;
  String128 name;
  int32_t programCount;
};
static_assert(sizeof(Steinberg_Vst_ProgramListInfo) == 264 && alignof(Steinberg_Vst_ProgramListInfo) == 4);
static_assert(offsetof(Steinberg_Vst_ProgramListInfo, name) == 4);
static_assert(offsetof(Steinberg_Vst_ProgramListInfo, programCount) == 260);

// Edges rather than a size: width is right - left and height is bottom - top. A rectangle of 10,
// 20, 410, 320 is 400 wide and 300 high, so reading right as the width is correct only when left
// is 0.
struct Steinberg_ViewRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};
static_assert(sizeof(Steinberg_ViewRect) == 16 && alignof(Steinberg_ViewRect) == 4);
static_assert(offsetof(Steinberg_ViewRect, right) == 8);

struct Steinberg_Vst_NoteOnEvent {
  int16_t channel;
  int16_t pitch;
  // In cents relative to the pitch, so 100.0 is one semitone up.
  float tuning;
  // Normalized to 0 to 1, unlike the 0 to 127 of MIDI. A MIDI velocity of 64 becomes 64 / 127,
  // about 0.504.
  float velocity;
  int32_t length;
  // Identifies one sounding note so that later events can address it even when the same pitch
  // sounds twice. It is -1 when the sender gives none, and matching must then fall back on channel
  // and pitch.
  int32_t noteId;
};
static_assert(sizeof(Steinberg_Vst_NoteOnEvent) == 20 && alignof(Steinberg_Vst_NoteOnEvent) == 4);
static_assert(offsetof(Steinberg_Vst_NoteOnEvent, tuning) == 4);
static_assert(offsetof(Steinberg_Vst_NoteOnEvent, velocity) == 8);
static_assert(offsetof(Steinberg_Vst_NoteOnEvent, length) == 12);
static_assert(offsetof(Steinberg_Vst_NoteOnEvent, noteId) == 16);

// Not a shortened note-on: after the shared channel and pitch the order differs. Offset 4 holds
// velocity here but tuning there, and noteId is at 8 instead of 16, so the two cannot be read
// through one another.
struct Steinberg_Vst_NoteOffEvent {
  int16_t channel;
  int16_t pitch;
  float velocity;
  int32_t noteId;
  float tuning;
};
static_assert(sizeof(Steinberg_Vst_NoteOffEvent) == 16 && alignof(Steinberg_Vst_NoteOffEvent) == 4);
static_assert(offsetof(Steinberg_Vst_NoteOffEvent, velocity) == 4);
static_assert(offsetof(Steinberg_Vst_NoteOffEvent, noteId) == 8);
static_assert(offsetof(Steinberg_Vst_NoteOffEvent, tuning) == 12);

struct Steinberg_Vst_DataEvent {
  uint32_t size;
  uint32_t type;
  // Points to size bytes held outside the event. Copying the event copies just this pointer, so a
  // receiver that needs the data after the call must copy the bytes too.
  const uint8_t* bytes;
};
static_assert(sizeof(Steinberg_Vst_DataEvent) == 16 && alignof(Steinberg_Vst_DataEvent) == 8);
static_assert(offsetof(Steinberg_Vst_DataEvent, bytes) == 8);

struct Steinberg_Vst_PolyPressureEvent {
  int16_t channel;
  int16_t pitch;
  float pressure;
  int32_t noteId;
};
static_assert(sizeof(Steinberg_Vst_PolyPressureEvent) == 12);
static_assert(offsetof(Steinberg_Vst_PolyPressureEvent, noteId) == 8);

// Changes one expression dimension, chosen by typeId, of the single note chosen by noteId. The
// value is normalized to 0 to 1; its meaning depends on the type.
struct Steinberg_Vst_NoteExpressionValueEvent {
  uint32_t typeId;
  int32_t noteId;
  double value;
};
static_assert(sizeof(Steinberg_Vst_NoteExpressionValueEvent) == 16);
static_assert(offsetof(Steinberg_Vst_NoteExpressionValueEvent, value) == 8);

struct Steinberg_Vst_NoteExpressionTextEvent {
  uint32_t typeId;
  int32_t noteId;
  // Gives the length of the text in UTF-16 units, so the byte count is twice as large. It ends at
  // 12 and the pointer needs an 8-byte boundary, hence the gap up to 16.
  uint32_t textLen;
  const char16* text;
};
// At 24 bytes the largest payload, it sets the size of the union in Steinberg_Vst_Event: 24 bytes
// of header and padding plus 24 make the 48 pinned there.
static_assert(sizeof(Steinberg_Vst_NoteExpressionTextEvent) == 24);
static_assert(offsetof(Steinberg_Vst_NoteExpressionTextEvent, text) == 16);

struct Steinberg_Vst_ChordEvent {
  int16_t root;
  int16_t bassNote;
  int16_t mask;
  // Only 16 bits wide, unlike the 32-bit length of the expression text, so a longer length must be
  // limited before it is stored.
  uint16_t textLen;
  const char16* text;
};
static_assert(sizeof(Steinberg_Vst_ChordEvent) == 16);
static_assert(offsetof(Steinberg_Vst_ChordEvent, text) == 8);

// One int16_t fewer than the chord event: the fields end at 6 and two bytes of padding bring the
// pointer to 8.
struct Steinberg_Vst_ScaleEvent {
  int16_t root;
  int16_t mask;
  uint16_t textLen;
  const char16* text;
};
static_assert(sizeof(Steinberg_Vst_ScaleEvent) == 16);
static_assert(offsetof(Steinberg_Vst_ScaleEvent, text) == 8);

struct Steinberg_Vst_LegacyMIDICCOutEvent {
  // Unsigned, because the special numbers such as kAfterTouch (128) and kPitchBend (129) do not
  // fit into an int8_t. The data fields below are 7-bit MIDI values and do fit.
  uint8_t controlNumber;
  int8_t channel;
  int8_t value;
  int8_t value2;
};
static_assert(sizeof(Steinberg_Vst_LegacyMIDICCOutEvent) == 4 &&
              alignof(Steinberg_Vst_LegacyMIDICCOutEvent) == 1);

// One event in a block: a common header and a payload chosen by type. The header ends at 20, but
// several payloads hold a pointer or a double, so the union has alignment 8 and begins at 24 for
// small payloads too.
struct Steinberg_Vst_Event {
  int32_t busIndex;
  // Counted from the first sample of the current block, so it belongs in 0 to numSamples - 1. In a
  // block of 512 samples, an offset of 128 means that 128 samples are rendered before the event
  // takes effect.
  int32_t sampleOffset;
  double ppqPosition;
  uint16_t flags;
  // Must be set together with the payload and checked before any union member is read; the union
  // itself records nothing about which member was written.
  uint16_t type;
  union {
    Steinberg_Vst_NoteOnEvent noteOn;
    Steinberg_Vst_NoteOffEvent noteOff;
    Steinberg_Vst_DataEvent data;
    Steinberg_Vst_PolyPressureEvent polyPressure;
    Steinberg_Vst_NoteExpressionValueEvent noteExpressionValue;
    Steinberg_Vst_NoteExpressionTextEvent noteExpressionText;
    Steinberg_Vst_ChordEvent chord;
    Steinberg_Vst_ScaleEvent scale;
    Steinberg_Vst_LegacyMIDICCOutEvent midiCCOut;
  };
};
static_assert(sizeof(Steinberg_Vst_Event) == 48 && alignof(Steinberg_Vst_Event) == 8);
static_assert(offsetof(Steinberg_Vst_Event, sampleOffset) == 4);
static_assert(offsetof(Steinberg_Vst_Event, ppqPosition) == 8);
static_assert(offsetof(Steinberg_Vst_Event, flags) == 16);
static_assert(offsetof(Steinberg_Vst_Event, type) == 18);
static_assert(offsetof(Steinberg_Vst_Event, noteOn) == 24);
static_assert(offsetof(Steinberg_Vst_Event, noteOff) == 24);
static_assert(offsetof(Steinberg_Vst_Event, data) == 24);

// ---------------------------------------------------------------------------
// Interfaces. Each `X` is the object as the other side sees it (its first
// member points to the table); `XVtbl` is the table, slots in order.

#define VELMOR_VST3_FUNKNOWN_SLOTS                                 \
  tresult (*queryInterface)(void* self, const TUID iid, void** obj); \
  uint32_t (*addRef)(void* self);                                   \
  uint32_t (*release)(void* self)

// The three slots that open each table in this file. Because they come first everywhere, any
// interface pointer can be used as a Steinberg_FUnknown pointer. queryInterface hands out a
// counted reference through obj, which the receiver gives back with release.
struct Steinberg_FUnknownVtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
};
struct Steinberg_FUnknown {
  // Must stay the first and, for the other side, the known member. A call fetches the table and
  // passes the same pointer again: obj->lpVtbl->addRef(obj). Passing another sub-object's pointer
  // as self would make the function compute the wrong object address.
  const Steinberg_FUnknownVtbl* lpVtbl;
};

// C-style structs do not inherit, so the component and controller tables repeat these two slots at
// the same positions, 3 and 4. That makes a component pointer usable where an IPluginBase is
// expected.
struct Steinberg_IPluginBaseVtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
  // The host's object, from which further host interfaces such as IHostApplication can be
  // requested through queryInterface. Keeping it beyond this call requires a reference, dropped
  // again in terminate.
  tresult (*initialize)(void* self, Steinberg_FUnknown* context);
  tresult (*terminate)(void* self);
};

struct Steinberg_IPluginFactoryVtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
  tresult (*getFactoryInfo)(void* self, Steinberg_PFactoryInfo* info);
  // Returns the count itself, not a result code, so 0 here means no classes rather than success.
  // getClassInfo then takes indices from 0 to count - 1.
  int32_t (*countClasses)(void* self);
  tresult (*getClassInfo)(void* self, int32_t index, Steinberg_PClassInfo* info);
  // Both identifiers are declared as strings but point to 16 raw bytes, so measuring or printing
  // them as text would stop at a zero or run on. On success obj receives an interface of the kind
  // named by iid, with a reference that the caller owns.
  tresult (*createInstance)(void* self, FIDString cid, FIDString iid, void** obj);
};
struct Steinberg_IPluginFactory {
  const Steinberg_IPluginFactoryVtbl* lpVtbl;
};

struct Steinberg_IBStreamVtbl;
struct Steinberg_IBStream {
  const Steinberg_IBStreamVtbl* lpVtbl;
};
struct Steinberg_IBStreamVtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
  // May deliver fewer bytes than asked for, so the count stored through numBytesRead decides how
  // much of the buffer is valid. A reader that wants 4096 bytes and gets 1000 asks again for the
  // remaining 3096 until it has them or receives 0.
  tresult (*read)(void* self, void* buffer, int32_t numBytes, int32_t* numBytesRead);
  tresult (*write)(void* self, void* buffer, int32_t numBytes, int32_t* numBytesWritten);
  // pos is an offset interpreted by mode, and the resulting absolute position comes back through
  // result.
  tresult (*seek)(void* self, int64_t pos, int32_t mode, int64_t* result);
  tresult (*tell)(void* self, int64_t* pos);
};

struct Steinberg_IPlugView;
struct Steinberg_Vst_IComponentHandler;

struct Steinberg_Vst_IComponentVtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
  tresult (*initialize)(void* self, Steinberg_FUnknown* context);
  tresult (*terminate)(void* self);
  // An array parameter is really a pointer, so sizeof(classId) inside an implementation is 8, not
  // 16. Write exactly 16 bytes into the caller's storage.
  tresult (*getControllerClassId)(void* self, TUID classId);
  tresult (*setIoMode)(void* self, int32_t mode);
  // Returns a count, not a result code. The bus indices of getBusInfo and activateBus run from 0
  // to this count - 1, separately for each pair of type and direction.
  int32_t (*getBusCount)(void* self, int32_t type, int32_t dir);
  tresult (*getBusInfo)(void* self, int32_t type, int32_t dir, int32_t index, Steinberg_Vst_BusInfo* bus);
  tresult (*getRoutingInfo)(void* self, Steinberg_Vst_RoutingInfo* inInfo, Steinberg_Vst_RoutingInfo* outInfo);
  tresult (*activateBus)(void* self, int32_t type, int32_t dir, int32_t index, TBool state);
  // Normally follows setupProcessing and the bus calls, and comes before setProcessing; shutting
  // down goes the other way round. Allocation belongs here rather than in process.
  tresult (*setActive)(void* self, TBool state);
  // Slot 12 here but slot 6 in the controller table, where getState moves as well. An object that
  // offers both interfaces therefore needs two tables and two table pointers, even though the
  // functions have the same shape.
  tresult (*setState)(void* self, Steinberg_IBStream* state);
  tresult (*getState)(void* self, Steinberg_IBStream* state);
};
struct Steinberg_Vst_IComponent {
  const Steinberg_Vst_IComponentVtbl* lpVtbl;
};

struct Steinberg_Vst_IAudioProcessorVtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
  // Each array holds one speaker bit set per bus, numIns and numOuts entries long. The host
  // proposes a layout; if it is refused, getBusArrangement tells it what the processor uses
  // instead.
  tresult (*setBusArrangements)(void* self, uint64_t* inputs, int32_t numIns, uint64_t* outputs, int32_t numOuts);
  tresult (*getBusArrangement)(void* self, int32_t dir, int32_t index, uint64_t* arr);
  tresult (*canProcessSampleSize)(void* self, int32_t symbolicSampleSize);
  // Returns samples directly, so there is no way to report an error. When the value changes, the
  // host learns of it through restartComponent with kLatencyChanged and asks again.
  uint32_t (*getLatencySamples)(void* self);
  tresult (*setupProcessing)(void* self, Steinberg_Vst_ProcessSetup* setup);
  tresult (*setProcessing)(void* self, TBool state);
  // Runs on the audio thread in real-time use, so an implementation should neither block nor
  // allocate. Its slot is 9, after the three common ones and six of this interface.
  tresult (*process)(void* self, Steinberg_Vst_ProcessData* data);
  uint32_t (*getTailSamples)(void* self);
};
struct Steinberg_Vst_IAudioProcessor {
  const Steinberg_Vst_IAudioProcessorVtbl* lpVtbl;
};

struct Steinberg_Vst_IEditControllerVtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
  tresult (*initialize)(void* self, Steinberg_FUnknown* context);
  tresult (*terminate)(void* self);
  // Receives the state that the component wrote in IComponent::getState, so that the controller
  // can show the same values. It must read that same format; setState below restores the
  // controller's own separate data.
  tresult (*setComponentState)(void* self, Steinberg_IBStream* state);
  tresult (*setState)(void* self, Steinberg_IBStream* state);
  tresult (*getState)(void* self, Steinberg_IBStream* state);
  int32_t (*getParameterCount)(void* self);
  // Takes a position from 0 to getParameterCount() - 1 and yields the id that the calls below
  // expect. Index and id are both 32-bit integers, so confusing them compiles without complaint.
  tresult (*getParameterInfo)(void* self, int32_t paramIndex, Steinberg_Vst_ParameterInfo* info);
  // The buffer has no length argument; by convention it is a String128, so write at most 127 units
  // and a terminator.
  tresult (*getParamStringByValue)(void* self, uint32_t id, double valueNormalized, char16* string);
  tresult (*getParamValueByString)(void* self, uint32_t id, char16* string, double* valueNormalized);
  // Returns the value itself in a floating-point register, with no result code beside it. An
  // unknown id can therefore be answered only with some number, and the same holds for the next
  // two slots.
  double (*normalizedParamToPlain)(void* self, uint32_t id, double valueNormalized);
  double (*plainParamToNormalized)(void* self, uint32_t id, double plainValue);
  double (*getParamNormalized)(void* self, uint32_t id);
  // Updates the controller's copy when the host sets a value. Changes that start in the user
  // interface travel the other way, through IComponentHandler::performEdit; answering this call
  // with performEdit would echo the host's own change back to it.
  tresult (*setParamNormalized)(void* self, uint32_t id, double value);
  tresult (*setComponentHandler)(void* self, Steinberg_Vst_IComponentHandler* handler);
  // Returns the view with one reference that the caller must release, or null when the requested
  // name is not supported.
  Steinberg_IPlugView* (*createView)(void* self, FIDString name);
};
struct Steinberg_Vst_IEditController {
  const Steinberg_Vst_IEditControllerVtbl* lpVtbl;
};

struct Steinberg_Vst_IMidiMappingVtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
  // Translates a controller number below kCountCtrlNumber into the id of the parameter it moves.
  // The id is valid only if the result is kResultTrue, so an unmapped controller must not be taken
  // for parameter 0.
  tresult (*getMidiControllerAssignment)(void* self, int32_t busIndex, int16_t channel, int16_t midiControllerNumber,
                                         uint32_t* id);
};
struct Steinberg_Vst_IMidiMapping {
  const Steinberg_Vst_IMidiMappingVtbl* lpVtbl;
};

struct Steinberg_Vst_IUnitInfoVtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
  int32_t (*getUnitCount)(void* self);
  tresult (*getUnitInfo)(void* self, int32_t unitIndex, Steinberg_Vst_UnitInfo* info);
  int32_t (*getProgramListCount)(void* self);
  tresult (*getProgramListInfo)(void* self, int32_t listIndex, Steinberg_Vst_ProgramListInfo* info);
  // Takes the id of a list, whereas getProgramListInfo takes its index from 0 to
  // getProgramListCount() - 1. The name buffer is again a String128 without a length argument.
  tresult (*getProgramName)(void* self, int32_t listId, int32_t programIndex, char16* name);
  tresult (*getProgramInfo)(void* self, int32_t listId, int32_t programIndex, const char* attributeId,
                            char16* attributeValue);
  tresult (*hasProgramPitchNames)(void* self, int32_t listId, int32_t programIndex);
  tresult (*getProgramPitchName)(void* self, int32_t listId, int32_t programIndex, int16_t midiPitch, char16* name);
  int32_t (*getSelectedUnit)(void* self);
  tresult (*selectUnit)(void* self, int32_t unitId);
  tresult (*getUnitByBus)(void* self, int32_t type, int32_t dir, int32_t busIndex, int32_t channel, int32_t* unitId);
  tresult (*setUnitProgramData)(void* self, int32_t listOrUnitId, int32_t programIndex, Steinberg_IBStream* data);
};
struct Steinberg_Vst_IUnitInfo {
  const Steinberg_Vst_IUnitInfoVtbl* lpVtbl;
};

struct Steinberg_IPlugFrame;

struct Steinberg_IPlugViewVtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
  tresult (*isPlatformTypeSupported)(void* self, FIDString type);
  // parent is a native window handle whose kind is given by type. For X11 embedding it is the
  // window number carried in the pointer value, so it must be cast back and never dereferenced.
  // removed must undo this before the parent goes away.
  tresult (*attached)(void* self, void* parent, FIDString type);
  tresult (*removed)(void* self);
  tresult (*onWheel)(void* self, float distance);
  tresult (*onKeyDown)(void* self, char16 key, int16_t keyCode, int16_t modifiers);
  tresult (*onKeyUp)(void* self, char16 key, int16_t keyCode, int16_t modifiers);
  tresult (*getSize)(void* self, Steinberg_ViewRect* size);
  // The host tells the view its new size. When the view wants another size itself, it asks through
  // IPlugFrame::resizeView, and the host answers with this call, possibly before resizeView has
  // returned.
  tresult (*onSize)(void* self, Steinberg_ViewRect* newSize);
  tresult (*onFocus)(void* self, TBool state);
  // Gives the view its way back to the host, and later takes it away again with null. On Linux the
  // frame is also where the run loop is requested, so it is needed before timers can be
  // registered.
  tresult (*setFrame)(void* self, Steinberg_IPlugFrame* frame);
  tresult (*canResize)(void* self);
  // The rectangle goes in and out: the view changes it to the nearest size it accepts. For a fixed
  // 2:1 shape, 400 by 300 could come back as 400 by 200.
  tresult (*checkSizeConstraint)(void* self, Steinberg_ViewRect* rect);
};
struct Steinberg_IPlugView {
  const Steinberg_IPlugViewVtbl* lpVtbl;
};

struct Steinberg_IPlugViewContentScaleSupportVtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
  // factor is a float and must stay one: a caller puts 32 bits in the register, and a function
  // declared with double would read a wrong number from it. A factor of 1.5 stands for 150
  // percent.
  tresult (*setContentScaleFactor)(void* self, float factor);
};
struct Steinberg_IPlugViewContentScaleSupport {
  const Steinberg_IPlugViewContentScaleSupportVtbl* lpVtbl;
};

struct Steinberg_IPlugFrameVtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
  // Called by the plug-in side on the host. view tells the host which of its views wants the new
  // size.
  tresult (*resizeView)(void* self, Steinberg_IPlugView* view, Steinberg_ViewRect* newSize);
};
struct Steinberg_IPlugFrame {
  const Steinberg_IPlugFrameVtbl* lpVtbl;
};

// Implemented by the plug-in side and called by the host's run loop; onTimer returns nothing, so a
// failure inside it has to be handled there.
struct Steinberg_Linux_ITimerHandlerVtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
  void (*onTimer)(void* self);
};
struct Steinberg_Linux_ITimerHandler {
  const Steinberg_Linux_ITimerHandlerVtbl* lpVtbl;
};

struct Steinberg_Linux_IEventHandlerVtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
  void (*onFDIsSet)(void* self, int fd);
};
struct Steinberg_Linux_IEventHandler {
  const Steinberg_Linux_IEventHandlerVtbl* lpVtbl;
};

// Lets the plug-in side share the host's event loop instead of running its own thread. Handlers
// are identified by their pointer when they are removed, so the same interface pointer must be
// used for registering and unregistering, and it must stay alive in between.
struct Steinberg_Linux_IRunLoopVtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
  tresult (*registerEventHandler)(void* self, Steinberg_Linux_IEventHandler* handler, int fd);
  tresult (*unregisterEventHandler)(void* self, Steinberg_Linux_IEventHandler* handler);
  // The interval is a 64-bit count of milliseconds: 20 asks for about 50 calls per second.
  tresult (*registerTimer)(void* self, Steinberg_Linux_ITimerHandler* handler, uint64_t milliseconds);
  tresult (*unregisterTimer)(void* self, Steinberg_Linux_ITimerHandler* handler);
};
struct Steinberg_Linux_IRunLoop {
  const Steinberg_Linux_IRunLoopVtbl* lpVtbl;
};

struct Steinberg_Vst_IComponentHandlerVtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
  // Opens a user gesture on one parameter. performEdit follows as often as the value changes, and
  // endEdit closes it; a missing endEdit leaves the host believing that the control is still held.
  tresult (*beginEdit)(void* self, uint32_t id);
  tresult (*performEdit)(void* self, uint32_t id, double valueNormalized);
  tresult (*endEdit)(void* self, uint32_t id);
  // flags is a bit set, so several changes can be announced in one call.
  tresult (*restartComponent)(void* self, int32_t flags);
};
struct Steinberg_Vst_IComponentHandler {
  const Steinberg_Vst_IComponentHandlerVtbl* lpVtbl;
};

struct Steinberg_Vst_IComponentHandler2Vtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
  tresult (*setDirty)(void* self, TBool state);
  tresult (*requestOpenEditor)(void* self, FIDString name);
  // Groups the edits of several parameters so that the host can treat them as one; each start
  // needs its finishGroupEdit.
  tresult (*startGroupEdit)(void* self);
  tresult (*finishGroupEdit)(void* self);
};
struct Steinberg_Vst_IComponentHandler2 {
  const Steinberg_Vst_IComponentHandler2Vtbl* lpVtbl;
};

struct Steinberg_Vst_IEventListVtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
  int32_t (*getEventCount)(void* self);
  // Fills a record supplied by the caller, for indices from 0 to getEventCount() - 1. Pointers
  // inside the event still refer to memory outside it.
  tresult (*getEvent)(void* self, int32_t index, Steinberg_Vst_Event* e);
  tresult (*addEvent)(void* self, Steinberg_Vst_Event* e);
};
struct Steinberg_Vst_IEventList {
  const Steinberg_Vst_IEventListVtbl* lpVtbl;
};

// The changes of one parameter within a block, as points ordered by sample offset. The value runs
// in a straight line between points: with 0.0 at offset 0 and 1.0 at offset 100, it is 0.25 at
// offset 25.
struct Steinberg_Vst_IParamValueQueueVtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
  uint32_t (*getParameterId)(void* self);
  int32_t (*getPointCount)(void* self);
  tresult (*getPoint)(void* self, int32_t index, int32_t* sampleOffset, double* value);
  // The position at which the point was placed comes back through index.
  tresult (*addPoint)(void* self, int32_t sampleOffset, double value, int32_t* index);
};
struct Steinberg_Vst_IParamValueQueue {
  const Steinberg_Vst_IParamValueQueueVtbl* lpVtbl;
};

struct Steinberg_Vst_IParameterChangesVtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
  int32_t (*getParameterCount)(void* self);
  Steinberg_Vst_IParamValueQueue* (*getParameterData)(void* self, int32_t index);
  // Takes the id through a pointer because the C++ interface passes it by reference, which is a
  // pointer at the binary level. The returned queue is the place to add points for that parameter;
  // index receives its position in the list.
  Steinberg_Vst_IParamValueQueue* (*addParameterData)(void* self, const uint32_t* id, int32_t* index);
};
struct Steinberg_Vst_IParameterChanges {
  const Steinberg_Vst_IParameterChangesVtbl* lpVtbl;
};

struct Steinberg_Vst_IHostApplicationVtbl {
  VELMOR_VST3_FUNKNOWN_SLOTS;
  tresult (*getName)(void* self, char16* name);
  // Lets the plug-in side ask the host to create an object. The identifiers are 16 raw bytes each,
  // and the result is a counted reference as with the factory.
  tresult (*createInstance)(void* self, TUID cid, TUID iid, void** obj);
};
struct Steinberg_Vst_IHostApplication {
  const Steinberg_Vst_IHostApplicationVtbl* lpVtbl;
};

#undef VELMOR_VST3_FUNKNOWN_SLOTS

// Slot counts, as the tables above must have them.
static_assert(sizeof(Steinberg_FUnknownVtbl) == 3 * sizeof(void*));
// The three common slots plus initialize and terminate. A slot added or dropped by accident
// changes the size and stops the build, instead of making the other side call the wrong function.
static_assert(sizeof(Steinberg_IPluginBaseVtbl) == 5 * sizeof(void*));
static_assert(sizeof(Steinberg_IPluginFactoryVtbl) == 7 * sizeof(void*));
static_assert(sizeof(Steinberg_IBStreamVtbl) == 7 * sizeof(void*));
static_assert(sizeof(Steinberg_Vst_IComponentVtbl) == 14 * sizeof(void*));
static_assert(sizeof(Steinberg_Vst_IAudioProcessorVtbl) == 11 * sizeof(void*));
// Three common slots, two from IPluginBase and thirteen of the controller itself make 18, or 144
// bytes.
static_assert(sizeof(Steinberg_Vst_IEditControllerVtbl) == 18 * sizeof(void*));
static_assert(sizeof(Steinberg_Vst_IMidiMappingVtbl) == 4 * sizeof(void*));
static_assert(sizeof(Steinberg_Vst_IUnitInfoVtbl) == 15 * sizeof(void*));
static_assert(sizeof(Steinberg_IPlugViewVtbl) == 15 * sizeof(void*));
static_assert(sizeof(Steinberg_IPlugViewContentScaleSupportVtbl) == 4 * sizeof(void*));
static_assert(sizeof(Steinberg_IPlugFrameVtbl) == 4 * sizeof(void*));
static_assert(sizeof(Steinberg_Linux_ITimerHandlerVtbl) == 4 * sizeof(void*));
static_assert(sizeof(Steinberg_Linux_IRunLoopVtbl) == 7 * sizeof(void*));
static_assert(sizeof(Steinberg_Vst_IComponentHandlerVtbl) == 7 * sizeof(void*));
static_assert(sizeof(Steinberg_Vst_IComponentHandler2Vtbl) == 7 * sizeof(void*));
static_assert(sizeof(Steinberg_Vst_IEventListVtbl) == 6 * sizeof(void*));
static_assert(sizeof(Steinberg_Vst_IParamValueQueueVtbl) == 7 * sizeof(void*));
static_assert(sizeof(Steinberg_Vst_IParameterChangesVtbl) == 6 * sizeof(void*));
static_assert(sizeof(Steinberg_Vst_IHostApplicationVtbl) == 5 * sizeof(void*));
// Key slot positions (byte offset = 8 * slot).
static_assert(offsetof(Steinberg_IPluginFactoryVtbl, createInstance) == 6 * 8);
// The last slot, at byte 104. Together with the size check it shows that nothing was inserted
// before it; sizes alone would not notice two slots changing places.
static_assert(offsetof(Steinberg_Vst_IComponentVtbl, getState) == 13 * 8);
static_assert(offsetof(Steinberg_Vst_IAudioProcessorVtbl, process) == 9 * 8);
static_assert(offsetof(Steinberg_Vst_IEditControllerVtbl, createView) == 17 * 8);
static_assert(offsetof(Steinberg_Vst_IUnitInfoVtbl, setUnitProgramData) == 14 * 8);
static_assert(offsetof(Steinberg_IBStreamVtbl, tell) == 6 * 8);
static_assert(offsetof(Steinberg_Vst_IComponentHandlerVtbl, restartComponent) == 6 * 8);
static_assert(offsetof(Steinberg_IPlugViewVtbl, attached) == 4 * 8);
// Pinned together with onSize just below, as both take a rectangle pointer and have the same
// signature, so the compiler would accept them in the wrong order.
static_assert(offsetof(Steinberg_IPlugViewVtbl, getSize) == 9 * 8);
static_assert(offsetof(Steinberg_IPlugViewVtbl, onSize) == 10 * 8);
static_assert(offsetof(Steinberg_IPlugViewVtbl, setFrame) == 12 * 8);
static_assert(offsetof(Steinberg_IPlugViewVtbl, checkSizeConstraint) == 14 * 8);
static_assert(offsetof(Steinberg_IPlugViewContentScaleSupportVtbl, setContentScaleFactor) == 3 * 8);
static_assert(offsetof(Steinberg_IPlugFrameVtbl, resizeView) == 3 * 8);
static_assert(offsetof(Steinberg_Linux_ITimerHandlerVtbl, onTimer) == 3 * 8);
static_assert(offsetof(Steinberg_Linux_IRunLoopVtbl, registerTimer) == 5 * 8);
static_assert(offsetof(Steinberg_Linux_IRunLoopVtbl, unregisterTimer) == 6 * 8);
static_assert(offsetof(Steinberg_Vst_IEventListVtbl, getEvent) == 4 * 8);
static_assert(offsetof(Steinberg_Vst_IEventListVtbl, addEvent) == 5 * 8);
static_assert(offsetof(Steinberg_Vst_IParameterChangesVtbl, getParameterData) == 4 * 8);
static_assert(offsetof(Steinberg_Vst_IParamValueQueueVtbl, getPoint) == 5 * 8);

}  // namespace velmor::vst3

#endif  // VELMOR_PKG_VST3_VST3_H_
