# Sourced by example.sh and test.sh: makes sure the Debian packages named in "$@" are installed.
# As root it installs the missing ones (apt-get update first); otherwise it prints the exact
# apt-get line to run and stops the calling script. Recommended packages are left out: the lists
# below name everything the build, the toolkit and the tests use.
ensure_debian_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  # Matplotlib's font tools need SciPy or the small python3-munkres; apt would take SciPy and 61
  # packages with it.
  [[ " ${missing[*]} " == *" python3-matplotlib "* ]] && missing+=(python3-munkres)
  if [ "$(id -u)" = 0 ]; then
    echo "Installing the missing Debian packages: ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  else
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
}
# The build, the tests and the results toolkit (Debian's python3 only); venv, setuptools and wheel
# are what `pip install --no-build-isolation ./post` builds with.
QUELM_BUILD_PACKAGES=(g++ cmake libgtest-dev)
QUELM_TOOLKIT_PACKAGES=(python3 python3-numpy python3-matplotlib python3-pandas)
QUELM_TEST_PACKAGES=(python3-pytest python3-vtk9 python3-distributed python3-venv python3-setuptools
                     python3-wheel)
