"""An X server of its own for the Python benchmarks, as tests/xsession.sh
starts one for the shell ones: Xvfb on the display it picks itself."""
import os
import subprocess


def start(size="1280x800"):
    """Starts Xvfb; returns the server's process and its DISPLAY, once it listens."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24",
                               "-nolisten", "tcp"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    # The server writes its display number once it listens; one that dies
    # first closes the pipe, and the read comes back empty.
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.wait()
        raise RuntimeError("Xvfb did not start")
    return server, f":{number}"
