"""Builds corvanebmpflip._native: the binding and the image library's sources in one extension.

Offline: needs a C++20 compiler, the Python headers and pybind11's headers (Debian: python3-dev,
pybind11-dev). CORVANE_BUILD_JOBS sets how many sources compile at once (default: the processors
this process may run on, at most 2); CC and CXX may name a compiler launcher ("ccache g++").
"""
import os
import pathlib
import re
from concurrent.futures import ThreadPoolExecutor

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent
IMAGELIB = "imagelib"


def project_version():
    """The four-part version of the CMake project() call."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(CorvaneBMPFlip VERSION ([0-9.]+)", text).group(1)


def relative_sources(pattern):
    return sorted(path.relative_to(ROOT).as_posix() for path in ROOT.glob(pattern))


def write_version_header(folder):
    """<corvane/version.h> as CMake's configure_file writes it from imagelib/version.h.in."""
    major, minor, patch, build = project_version().split(".")
    values = {"PROJECT_VERSION_MAJOR": major, "PROJECT_VERSION_MINOR": minor, "PROJECT_VERSION_PATCH": patch,
              "PROJECT_VERSION_TWEAK": build, "PROJECT_VERSION": project_version()}
    template = (ROOT / IMAGELIB / "version.h.in").read_text(encoding="utf-8")
    header = re.sub(r"@([A-Z_]+)@", lambda match: values[match.group(1)], template)
    target = pathlib.Path(folder) / "corvane" / "version.h"
    target.parent.mkdir(parents=True, exist_ok=True)
    if not target.exists() or target.read_text(encoding="utf-8") != header:
        target.write_text(header, encoding="utf-8")


def compile_jobs():
    requested = os.environ.get("CORVANE_BUILD_JOBS")
    if requested:
        return max(1, int(requested))
    return max(1, min(2, len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else 1))


class BuildNative(build_ext):
    """Writes the generated header, then compiles the sources a few at a time."""

    def build_extension(self, extension):
        generated = os.path.join(self.build_temp, "generated")
        write_version_header(generated)
        extension.include_dirs.append(generated)
        compiler = self.compiler
        single_compile = compiler._compile

        def compile_all(sources, output_dir=None, macros=None, include_dirs=None, debug=0, extra_preargs=None,
                        extra_postargs=None, depends=None):
            macros, objects, extra, pp_opts, build = compiler._setup_compile(
                output_dir, macros, include_dirs, sources, depends, extra_postargs)
            cc_args = compiler._get_cc_args(pp_opts, debug, extra_preargs)

            def one(obj):
                source, extension_name = build[obj]
                single_compile(obj, source, extension_name, cc_args, extra, pp_opts)

            with ThreadPoolExecutor(compile_jobs()) as pool:
                list(pool.map(one, objects))
            return objects

        compiler.compile = compile_all
        super().build_extension(extension)


native = Extension(
    "corvanebmpflip._native",
    sources=relative_sources("python/native/*.cpp") + relative_sources(f"{IMAGELIB}/src/*/*.cpp"),
    include_dirs=[f"{IMAGELIB}/include", "python/native"]
    + [f"{IMAGELIB}/src/{room}" for room in ("io", "format", "rows", "image", "flip", "exact")],
    define_macros=[("_FILE_OFFSET_BITS", "64")],
    extra_compile_args=["-std=c++20", "-fvisibility=hidden", "-ffp-contract=off", "-Wall", "-Wextra",
                        "-Wpedantic", "-Wshadow"] + (["-Werror"] if os.environ.get("CORVANE_WERROR") else []),
    language="c++",
)

setup(
    version=project_version(),
    packages=["corvanebmpflip"],
    package_dir={"": "python"},
    package_data={"corvanebmpflip": ["py.typed", "*.pyi"]},
    ext_modules=[native],
    cmdclass={"build_ext": BuildNative},
    zip_safe=False,
    options={"build": {"build_base": "build-python"}, "egg_info": {"egg_base": "build-python"}},
)
