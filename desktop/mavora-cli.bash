# bash completion for mavora-cli: its commands, their options and the values they take.

_mavora_cli() {
  local cur prev words cword
  if declare -F _init_completion >/dev/null; then
    _init_completion || return
  else
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
  fi

  if [ "$cword" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W "probe convert burn devices check-version --help --version" -- "$cur")
    return
  fi

  local command=${words[1]} i
  # After "--" every word is a file.
  for ((i = 2; i < cword; i++)); do
    if [ "${words[i]}" = "--" ]; then
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
    fi
  done

  case $prev in
    --standard) mapfile -t COMPREPLY < <(compgen -W "auto pal ntsc" -- "$cur"); return ;;
    --shape) mapfile -t COMPREPLY < <(compgen -W "auto 4:3 16:9" -- "$cur"); return ;;
    --quality) mapfile -t COMPREPLY < <(compgen -W "high standard low" -- "$cur"); return ;;
    --film) mapfile -t COMPREPLY < <(compgen -W "speedup repeat" -- "$cur"); return ;;
    --output) mapfile -t COMPREPLY < <(compgen -d -- "$cur"); return ;;
    --iso) mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
    --chapters | --audio | --subtitles | --speed | --label | --device | --host | --title) return ;;
  esac

  local options
  case $command in
    probe) options="--help --" ;;
    convert) options="--standard --shape --quality --chapters --film --audio --subtitles --menu --no-menu --title --output --force --burn --device --iso --speed --label --eject --verbose --help --" ;;
    burn) options="--device --iso --speed --label --eject --verbose --help --" ;;
    devices) options="--help" ;;
    check-version) options="--host --help" ;;
    *) return ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  elif [ "$command" = burn ]; then
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
  elif [ "$command" = probe ] || [ "$command" = convert ]; then
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}
complete -o filenames -F _mavora_cli mavora-cli
