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

// Sends the latest datagram published, if any; from a signal handler too.
void sendStopDatagram();

// For the system's file: keeps where the datagram goes, for the handler.
void rememberStopDestination(SocketHandle socket, const SocketAddress& destination);
