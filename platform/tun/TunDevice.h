#pragma once

namespace quolva::tun {

// Opens the TUN interface of that name, creating it when there is none: an interface that is
// not persistent, so it goes away with the last handle. With checksum and TCP segmentation
// offload where the kernel has it (vnet is then true: packets carry a virtio-net header).
// Returns the handle, or -1 with errno set.
int openTun(const char* name, bool& vnet);

} // namespace quolva::tun
