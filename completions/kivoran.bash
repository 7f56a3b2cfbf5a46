# SPDX-License-Identifier: MIT
# bash completion for kivoran: the options, the sub-commands, their options
# and values, folders for -C, and for import a file, from the -C folder
# when the name is relative, as kivoran itself takes it.
#
# A new sub-command: add its name to the list in _kivoran_command and to
# the sub-command words below, and its options to _kivoran_options.

# The sub-command among the words before the cursor, or nothing.
_kivoran_command() {
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -C) ((i++)) ;;  # its folder, whatever it is called
      export | import | check | sync | query | add-email | birthdays | duplicates)
        printf '%s' "${COMP_WORDS[i]}"
        return
        ;;
    esac
  done
}

# The options of a sub-command (none: of kivoran itself).
_kivoran_options() {
  case $1 in
    export) echo "--format --sort --spreadsheet-safe --vdir -C -h --help" ;;
    import) echo "--dry-run --format --verbose -C -h --help" ;;
    check) echo "--repair -C -h --help" ;;
    sync) echo "--prefer --allow-deletions --dry-run -C -h --help" ;;
    query) echo "--format --group -C -h --help" ;;
    add-email) echo "--all -C -h --help" ;;
    birthdays) echo "--days -C -h --help" ;;
    duplicates) echo "-C -h --help" ;;
    *) echo "-C -h --help --version" ;;
  esac
}

# Whether import already has its one file among the words before the cursor.
_kivoran_has_file() {
  local i seen=""
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -C) ((i++)) ;;  # its folder, whatever it is called
      --format)  # its value, after a blank or "="
        ((i++))
        [ "${COMP_WORDS[i]}" = = ] && ((i++))
        ;;
      import) seen=1 ;;
      -) [ -n "$seen" ] && return 0 ;;  # standard input
      -*) ;;
      *) [ -n "$seen" ] && return 0 ;;
    esac
  done
  return 1
}

# The folder of the last -C before the cursor, blanks unescaped and a
# leading ~ expanded; nothing without one.
_kivoran_folder() {
  local i folder=""
  for ((i = 1; i < COMP_CWORD - 1; i++)); do
    [ "${COMP_WORDS[i]}" = -C ] && folder=${COMP_WORDS[i + 1]}
  done
  folder=${folder//\\ / }
  [[ $folder == "~" || $folder == "~/"* ]] && folder=$HOME${folder#"~"}
  printf '%s' "$folder"
}

# Fills COMPREPLY with the lines compgen prints, one reply each, so that a
# name holding a blank stays one.
_kivoran_reply() {
  mapfile -t COMPREPLY < <(compgen "$@")
}

_kivoran() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=""
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # "--sort=2": bash splits the word at "=", so the option is a word further back.
  if [ "$cur" = "=" ]; then
    cur=""
  elif [ "$prev" = "=" ] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  local command
  command=$(_kivoran_command)
  COMPREPLY=()

  case $prev in
    -C)
      compopt -o filenames 2>/dev/null
      _kivoran_reply -d -- "$cur"
      return
      ;;
    --format)
      case $command in
        export | import) _kivoran_reply -W "csv vcard" -- "$cur" ;;
        query) _kivoran_reply -W "mutt aerc tsv" -- "$cur" ;;
      esac
      return
      ;;
    --sort)
      [ "$command" = export ] && _kivoran_reply -W "1 2 3 4 5 6" -- "$cur"
      return
      ;;
    --vdir)
      compopt -o filenames 2>/dev/null
      [ "$command" = export ] && _kivoran_reply -d -- "$cur"
      return
      ;;
    --days)
      [ "$command" = birthdays ] && _kivoran_reply -W "7 30 366" -- "$cur"
      return
      ;;
    --group) return ;;  # a name of the user's
    --prefer)
      [ "$command" = sync ] && _kivoran_reply -W "local remote" -- "$cur"
      return
      ;;
    --version | -h | --help) return ;;
  esac

  if [[ $cur == -* ]]; then
    _kivoran_reply -W "$(_kivoran_options "$command")" -- "$cur"
  elif [ -z "$command" ]; then
    _kivoran_reply -W "export import check sync query add-email birthdays duplicates" -- "$cur"
  elif [ "$command" = sync ]; then
    compopt -o filenames 2>/dev/null
    _kivoran_reply -d -- "$cur"
  elif [ "$command" = import ] && ! _kivoran_has_file; then
    compopt -o filenames 2>/dev/null
    local folder
    folder=$(_kivoran_folder)
    if [ -n "$folder" ] && [[ $cur != /* && $cur != "~"* ]]; then
      mapfile -t COMPREPLY < <(cd -- "$folder" 2>/dev/null && compgen -f -- "$cur")
    else
      _kivoran_reply -f -- "$cur"
    fi
  fi
}

complete -F _kivoran kivoran
