#pragma once
// Virtual MIDI input ports inside this process: they stand in for a keyboard
// where no sequencer exists (tests, CI). A script queues messages with the
// time at which each one "arrives"; a port opened on the virtual port reads
// every message whose time the layer's clock has reached.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dmusic/DirectMusic.h"

// Adds a port that DirectMusic enumerates (before the sequencer's ports) with
// this description and class; returns its id for dmusicQueueMessage.
int dmusicAddVirtualPort(const std::u16string& description, DWORD portClass = DMUS_PC_INPUTCLASS);
// Queues a message on a virtual port; it can be read once the layer's clock
// reaches `atSeconds` (0: at once). Messages arrive in the order queued.
void dmusicQueueMessage(int portId, const std::vector<uint8_t>& bytes, double atSeconds = 0.0);
// Messages queued on the port and not yet taken by a reader.
int dmusicQueuedMessageCount(int portId);
// Removes every virtual port; ports already opened on them read nothing more.
void dmusicRemoveVirtualPorts();

// The layer's clock in seconds (arrival times and event reference times).
// Null restores the default, the performance counter.
void dmusicSetTimeSource(std::function<double()> source);
double dmusicTime();

// Whether the sequencer's ports are enumerated (on by default); tests turn
// them off so a machine with a sequencer enumerates the same ports as CI.
void dmusicUseSystemPorts(bool use);
