# The check scripts' one way to fail, sourced: fail says what is wrong, and
# the script goes on to find the rest; $failures counts them for its end.
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
