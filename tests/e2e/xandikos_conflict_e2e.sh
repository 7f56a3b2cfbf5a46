# SPDX-License-Identifier: MIT
# The conflict stories of carddav_conflict_e2e.sh against Xandikos.
# Usage: bash xandikos_conflict_e2e.sh <path-to-kivoran>
CARDDAV_SERVER=xandikos exec bash "$(dirname "$0")/carddav_conflict_e2e.sh" "$@"
