// The simulated instrument: its side of the serial protocol, without I/O.
//
// How this works: the program that owns the line pushes every byte it
// receives into an Instrument with SimPush and then calls SimNext until it
// returns false.  SimNext cuts the next whole frame out of the received
// bytes (garbage before a signature is dropped and counted), checks its
// checksum, lets the protocol state machine act on it and describes what
// happened in a SimAction: the frame as received, its kind, the reply to
// send (possibly none), the catalogue slot a write stored and whether the
// line is to be hung up.  A frame with a bad checksum changes nothing and
// gets no reply.
//
// The state machine: the opening frame starts an exchange (and restarts the
// count of writes); CMD_CONTINUE during a record read acknowledges a record
// and brings the next one, anywhere else it asks for the identification;
// CMD_READ_RECORDS starts a read run; CMD_WRITE_RECORD stores the main
// fields of one record.  Records live in the catalogue the owner hands to
// SimInit, which FillBuiltinCatalogue (cables.cpp) or the catalogue file
// loader fills.
// Faults, chosen by the caller, damage or suppress chosen replies (a
// damaged record frame keeps its values and loses its checksum, or keeps
// its checksum and loses a value, as a byte the line spoils does), cut a
// record frame short (its checksum then failing, or made to check out at
// the shorter length, its length field saying so), hold one reply back
// until a program opens the line again (the reply an interrupted session
// left on its way), store one write wrongly (its answer still good), make
// every reply misstate its length (its checksum still right for the bytes
// sent) or have a reply followed by a copy of its first bytes; their
// positions count record frames within a read run and writes since the
// last opening frame, from 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "catalogue/record.h"
#include "catalogue/record_frame.h"

// A fault position that never comes.
constexpr int32_t SIM_NO_FAULT = -1;
// The checksum of a damaged reply is its true checksum xor this.
constexpr uint8_t SIM_CHECKSUM_DAMAGE = 0x5A;
// A record frame with a damaged value has the byte at SIM_VALUE_DAMAGED_AT
// (the first of the name) xor SIM_VALUE_DAMAGE, its checksum that of the
// true bytes.
constexpr size_t SIM_VALUE_DAMAGED_AT = REC_NAME;
constexpr uint8_t SIM_VALUE_DAMAGE = 0x01;
// A cut record frame keeps this many bytes.
constexpr size_t SIM_SHORT_RECORD_SIZE = 300;
// Received bytes the instrument holds while a frame is incomplete.
constexpr size_t SIM_RX_SIZE = 1024;
// The longest frame the PC sends; a length field promising more marks a
// false signature.
constexpr size_t SIM_FRAME_MAX = FRAME_WRITE_SIZE;
// The identification reply the instrument sends.
constexpr size_t SIM_IDENT_SIZE = FRAME_IDENT_SIZE;

struct SimFaults {
    bool bad_open_reply = false;   // reply to the opening frame damaged
    bool silent_open = false;      // no reply to the opening frame
    bool bad_ident_reply = false;  // identification reply damaged
    bool silent_ident = false;     // no identification reply
    int32_t bad_record = SIM_NO_FAULT;       // record frame K damaged (its checksum)
    int32_t bad_value = SIM_NO_FAULT;        // record frame K damaged (a value byte)
    int32_t short_record = SIM_NO_FAULT;     // record frame K cut short
    int32_t sealed_record = SIM_NO_FAULT;    // record frame K cut to...
    size_t sealed_len = 0;                   // ...its first N bytes, which check out
    int32_t bad_write_reply = SIM_NO_FAULT;  // reply to write K damaged
    int32_t wrong_write = SIM_NO_FAULT;      // write K stores a diameter 1 mm too large
    int32_t silent_from = SIM_NO_FAULT;      // no reply from record/write K on
    int32_t hangup_at = SIM_NO_FAULT;        // hang up when record/write K is due
    int32_t length_off = 0;                  // every reply announces N more payload bytes
    int32_t extra_at = SIM_NO_FAULT;         // reply to record/write K is followed by...
    size_t extra_len = 0;                    // ...its first N bytes again
    int32_t late_at = SIM_NO_FAULT;          // reply to record/write K held until the line is reopened (once)
};

struct SimIdentity {
    uint32_t serial;    // 0..999999
    uint8_t fw_major;   // 0..9
    uint16_t fw_minor;  // 0..999
};

enum class SimFrame {
    Opening,      // no payload
    Continue,     // CMD_CONTINUE
    ReadRecords,  // CMD_READ_RECORDS
    WriteRecord,  // CMD_WRITE_RECORD
    Unknown,      // good checksum, but no command the instrument knows
    BadChecksum,  // ignored
};

// What the instrument did with one received frame.  The pointers stay valid
// until the next SimPush or SimNext on the same instrument.
struct SimAction {
    SimFrame kind;
    const uint8_t* frame;  // the frame as received
    size_t frame_len;
    size_t dropped;        // garbage bytes dropped before it
    const uint8_t* reply;  // the reply to send
    size_t reply_len;      // 0: stay silent
    size_t extra_len;      // the first extra_len bytes of the reply follow it again
    int32_t position;      // K of the reply: record frame K of a read or write K, else -1
    int32_t stored;        // slot a write stored, or -1
    bool hang_up;          // close the line now instead of replying
    bool late;             // send the reply only once a program has opened the line again
};

enum class SimPhase {
    Idle,     // between exchanges, or after a finished read
    Opened,   // the opening frame has been answered
    Reading,  // a read run is going on
};

struct Instrument {
    CableCatalogue* records;   // the instrument's list, kept by the owner
    SimIdentity identity;
    SimFaults faults;

    SimPhase phase;
    uint32_t read_next;  // slot of the next record frame
    uint32_t read_left;  // record frames still due in this run
    int32_t read_pos;    // position of the next record frame in the run
    int32_t write_pos;   // position of the next write since the opening frame

    uint8_t rx[SIM_RX_SIZE];  // received bytes not yet taken as frames
    size_t rx_len;
    size_t dropped;           // garbage dropped since the last frame
    uint8_t frame[SIM_FRAME_MAX];
    uint8_t tx[FRAME_RECORD_SIZE];
};

// Resets `sim` to a fresh instrument with `id` and `faults` that serves
// and stores the records of `*records` (which must outlive it).
void SimInit(Instrument* sim, CableCatalogue* records, const SimIdentity& id,
             const SimFaults& faults);

// Free room in the receive buffer: how many bytes SimPush takes now.
size_t SimRoom(const Instrument& sim);
// Appends up to SimRoom bytes of `bytes`.  Returns how many it took.
size_t SimPush(Instrument* sim, const uint8_t* bytes, size_t n);
// Takes the next whole frame and acts on it.  Returns false, with `action`
// untouched, when no whole frame has been received.
bool SimNext(Instrument* sim, SimAction* action);
// Drops the bytes of an incomplete frame (a sender that stopped halfway).
// Returns how many were dropped.
size_t SimDropPartial(Instrument* sim);

// Builds the identification reply in `frame` (SIM_IDENT_SIZE bytes).
// Returns SIM_IDENT_SIZE.
size_t BuildIdentReply(uint8_t* frame, const SimIdentity& id);

// Fills slots 0..count-1 of `*cat` (count at most CATALOGUE_SLOTS) with the
// built-in cable types, clears the other slots and sets its count.  The
// same count always gives the same records.
void FillBuiltinCatalogue(CableCatalogue* cat, uint32_t count);

// Records in the round-trip catalogue.
constexpr uint32_t ROUND_TRIP_RECORDS = 8;
// Fills slots 0..ROUND_TRIP_RECORDS-1 of `*cat` with records that test a
// round trip through the catalogue file: every metal, every coefficient
// label, an empty name, a 100-character name, names with leading and
// trailing blanks, and values within both readers' bounds that six
// decimals carry exactly.  Clears the other slots and sets its count.
void FillRoundTripCatalogue(CableCatalogue* cat);
