// What the Linux side of a Windows test run provides. The Windows build has
// no TLS server library and cannot start tinyproxy, so scripts/wine-run.sh
// starts tests/windows/host_helper.py beside the Wine process and names its
// control port in CK_HOST_HELPER_PORT. A test asks it, over one loopback
// connection per service, for a TLS front before one of its plain servers
// (with the test certificate the prefix trusts, naming localhost) or for a
// tinyproxy; the service lives as long as the connection.
//
// On Linux the tests start these themselves; there every request fails.
#pragma once

#include <string>
#include <vector>

namespace ck::testing {

class HostService {
 public:
  // `command`: "TLS <plain port> [<front port> [untrusted]]" answers the
  // front's port (front port 0: any; "untrusted": a self-signed certificate
  // the prefix does not trust, naming localhost);
  // "PROXY <user or -> <password or ->" answers the port and the log file.
  explicit HostService(const std::string& command);
  ~HostService();
  HostService(const HostService&) = delete;
  HostService& operator=(const HostService&) = delete;

  bool ok() const { return !reply_.empty(); }
  const std::vector<std::string>& reply() const { return reply_; }

 private:
  long long socket_ = -1;
  std::vector<std::string> reply_;
};

// A file name of the Linux side as a program under Wine names it.
std::string host_path(const std::string& unix_path);

}  // namespace ck::testing
