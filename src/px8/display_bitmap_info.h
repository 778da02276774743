// DisplayBitmapInfo: the one bitmap-info record through which every surface is copied to a device.
#pragma once

#include "platform/display_services.h"

// An 8-bit bottom-up header with an identity table of palette indices, so that pixel value i
// shows as entry i of the palette selected into the target. Display rewrites its width, height
// and image size for every band it copies; nothing else changes it.
extern BITMAPINFO DisplayBitmapInfo;

// The record as it is set up at program start.
BITMAPINFO MakeDisplayBitmapInfo();
