# SPDX-License-Identifier: MIT
# The sync stories of carddav_e2e.sh against Xandikos, a second CardDAV
# server that keeps its cards in Git and makes its own ETags.
# Usage: bash xandikos_e2e.sh <path-to-kivoran>
CARDDAV_SERVER=xandikos exec bash "$(dirname "$0")/carddav_e2e.sh" "$@"
