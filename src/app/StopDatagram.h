#pragma once

#include <cstddef>

#include "net/SocketPlatform.h"

// One datagram that goes out when the program is stopped from outside (Ctrl+C, SIGTERM, SIGHUP;
// on Windows Ctrl+C, Ctrl+Break, a closed console window, logoff and shutdown), after which the
// stop ends the program as it always did, by the signal or with Windows' own status: what
// --failsafe sends on a stop. Without armStopDatagram() the program takes no stop of its own.
//
// Arm it once, with a socket and destination that live for the rest of the run, then publish()
// the datagram it is to send after every send: a stop that comes before the first publish sends
// nothing. publish() takes no lock and makes no system call; the stop's handler reads the latest
// datagram whole whichever thread it runs on.

// Handles the stops, in one small file per system.
void armStopDatagram(SocketHandle socket, const SocketAddress& destination);

void publishStopDatagram(const unsigned char* data, std::size_t size);

// Around each of the program's own sends once armed, so that none follows the stop's datagram:
// false, and nothing to send, once a stop has come.
bool beginOwnSend();
void endOwnSend();

// Sends the latest datagram published, if any, and no own send after it; from a signal handler
// too. Where the handler runs on a thread of its own (Windows), it first waits for an own send
// that has begun to end; where it interrupts the program's thread, it must not.
void sendStopDatagram(bool ownSendsRunMeanwhile);

// For the system's file: keeps where the datagram goes, for the handler.
void rememberStopDestination(SocketHandle socket, const SocketAddress& destination);
