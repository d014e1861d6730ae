# Sourced by the scripts beside it: build_host CC CXX DIR SRC builds in DIR
# the C host of the Linux plug-ins (load_host.c) with the stand-in libmx and
# a libmex whose error report longjmps, as MATLAB's does, from the sources
# under SRC. The same function runs on this machine and, passed with
# declare -f, in the Debian 11 root.
build_host() {
    (cd "$3" &&
     $2 -O2 -fPIC -shared -I"$4" -o libmx.so "$4/host/mex/stand_in/mx.cpp" \
         -Wl,--version-script="$4/host/mex/libmx.map" -Wl,-soname,libmx.so &&
     $1 -O2 -fPIC -shared -o libmex.so "$4/tests/old_glibc/longjmp_mex.c" -Wl,-soname,libmex.so &&
     $1 -O2 -I"$4" -o load_host "$4/tests/old_glibc/load_host.c" -L. -lmx -lmex -ldl -lm)
}
