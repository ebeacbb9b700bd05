{ String lists of the class library, one case per line on standard input, one
  answer line per case on standard output.

  A case is a list of commands separated by " | ", run on a fresh TStringList:
    add S | insert I S | delete I | put I S | exchange I J | move I J | sort
    clear | sorted 0|1 | dup ignore|accept|error | case 0|1
    text S | comma S | delimited S | delimiter C | quotechar C | strict 0|1
    nvsep C | setvalue N^V | setvfi I^V | setobj I K | addobj S^K
  and queries, whose answers are joined by " | ":
    ?list ?count ?text ?comma ?delimited ?names ?objects
    ?find S ?indexof S ?indexofname S ?indexofobj K ?value N ?vfi I
  "add" answers the index it gives. In arguments \n \r \t \\ \| \xHH stand for
  those characters. A failure answers "!" with the exception's class and
  message and ends the case. Objects are small numbers K stored as pointers.

  Texts are windows-1251 bytes and pass through unchanged. Comparisons without
  regard to case use the program's collation (Latin letters, then the
  Cyrillic alphabet with Ё after Е; case breaks ties, lower case first), so
  that the lists are compared on their own mechanics. }
program StringListOracle;

{$mode objfpc}
{$H+}

uses
  SysUtils, Classes;

type
  TWeights = array[Byte] of Word;

  TOracleList = class(TStringList)
  protected
    function DoCompareText(const s1, s2: string): PtrInt; override;
  end;

var
  Weights: TWeights;
  UpperFlag: array[Byte] of Boolean;

procedure BuildCollation;
const
  Cyrillic: array[0..46] of Byte = (
    $E0, $E1, $E2, $E3, $B4, $83, $E4, $90, $E5, $B8, $BA, $E6, $E7, $BE, $E8, $B3,
    $BF, $E9, $BC, $EA, $9D, $EB, $9A, $EC, $ED, $9C, $EE, $EF, $F0, $F1, $F2, $9E,
    $F3, $A2, $F4, $F5, $F6, $F7, $9F, $F8, $F9, $FA, $FB, $FC, $FD, $FE, $FF);
var
  i: Integer;
  w: Word;

  function UpperOf(lower: Byte): Byte;
  begin
    case lower of
      $61..$7A, $E0..$FF: Result := lower - 32;
      $B8: Result := $A8; { ё }
      $B4: Result := $A5; { ґ }
      $83: Result := $81; { ѓ }
      $90: Result := $80; { ђ }
      $BA: Result := $AA; { є }
      $BE: Result := $BD; { ѕ }
      $B3: Result := $B2; { і }
      $BF: Result := $AF; { ї }
      $BC: Result := $A3; { ј }
      $9D: Result := $8D; { ќ }
      $9A: Result := $8A; { љ }
      $9C: Result := $8C; { њ }
      $9E: Result := $8E; { ћ }
      $A2: Result := $A1; { ў }
      $9F: Result := $8F; { џ }
    else
      Result := lower;
    end;
  end;

  procedure Assign(lower: Byte);
  begin
    Weights[lower] := w;
    Weights[UpperOf(lower)] := w;
    UpperFlag[UpperOf(lower)] := True;
    Inc(w);
  end;

begin
  for i := 0 to 255 do
  begin
    Weights[i] := i;
    UpperFlag[i] := False;
  end;
  w := 256;
  for i := Ord('a') to Ord('z') do Assign(i);
  for i := Low(Cyrillic) to High(Cyrillic) do Assign(Cyrillic[i]);
end;

function Collate(const a, b: string; caseMatters: Boolean): PtrInt;
var
  i, common: Integer;
begin
  common := Length(a);
  if Length(b) < common then common := Length(b);
  for i := 1 to common do
    if Weights[Ord(a[i])] <> Weights[Ord(b[i])] then
    begin
      if Weights[Ord(a[i])] < Weights[Ord(b[i])] then Exit(-1) else Exit(1);
    end;
  if Length(a) <> Length(b) then
  begin
    if Length(a) < Length(b) then Exit(-1) else Exit(1);
  end;
  if caseMatters then
    for i := 1 to common do
      if a[i] <> b[i] then
      begin
        if Ord(UpperFlag[Ord(a[i])]) < Ord(UpperFlag[Ord(b[i])]) then Exit(-1) else Exit(1);
      end;
  Result := 0;
end;

function TOracleList.DoCompareText(const s1, s2: string): PtrInt;
begin
  Result := Collate(s1, s2, CaseSensitive);
end;

{$I charescapes.inc}

{ Answers also escape the "|" that separates them. }
function Escape(const s: string): string;
begin
  Result := EscapeCharacters(s, '|');
end;

{$I commands.inc}

{ The two halves of "A^B". }
procedure SplitPair(const arg: string; out a, b: string);
var
  p: Integer;
begin
  p := Pos('^', arg);
  a := Unescape(Copy(arg, 1, p - 1));
  b := Unescape(Copy(arg, p + 1, MaxInt));
end;

function Joined(list: TStrings): string;
var
  i: Integer;
begin
  Result := '[';
  for i := 0 to list.Count - 1 do
  begin
    if i > 0 then Result := Result + ',';
    Result := Result + Escape(list[i]);
  end;
  Result := Result + ']';
end;

function RunCase(const line: string): string;
var
  list: TOracleList;
  commands: TStringArray;
  command, word, arg, a, b, answer: string;
  p, i, index: Integer;
  found: Boolean;

  procedure Say(const text: string);
  begin
    if answer <> '' then answer := answer + ' | ';
    answer := answer + text;
  end;

  function ArgInt(const text: string): Integer;
  begin
    Result := StrToInt(Trim(text));
  end;

  function SecondInt(const text: string): Integer;
  begin
    Result := StrToInt(Copy(text, Pos(' ', text) + 1, MaxInt));
  end;

  function Rest(const text: string): string;
  begin
    Result := Unescape(Copy(text, Pos(' ', text) + 1, MaxInt));
  end;

begin
  answer := '';
  list := TOracleList.Create;
  try
    try
      commands := SplitCommands(line);
      for command in commands do
      begin
        p := Pos(' ', command);
        if p = 0 then
        begin
          word := command;
          arg := '';
        end
        else
        begin
          word := Copy(command, 1, p - 1);
          arg := Copy(command, p + 1, MaxInt);
        end;
        if word = 'add' then Say(IntToStr(list.Add(Unescape(arg))))
        else if word = 'insert' then list.Insert(ArgInt(Copy(arg, 1, Pos(' ', arg) - 1)), Rest(arg))
        else if word = 'delete' then list.Delete(ArgInt(arg))
        else if word = 'put' then list[ArgInt(Copy(arg, 1, Pos(' ', arg) - 1))] := Rest(arg)
        else if word = 'exchange' then list.Exchange(ArgInt(Copy(arg, 1, Pos(' ', arg) - 1)), SecondInt(arg))
        else if word = 'move' then list.Move(ArgInt(Copy(arg, 1, Pos(' ', arg) - 1)), SecondInt(arg))
        else if word = 'sort' then list.Sort
        else if word = 'clear' then list.Clear
        else if word = 'sorted' then list.Sorted := arg = '1'
        else if word = 'case' then list.CaseSensitive := arg = '1'
        else if word = 'dup' then
        begin
          if arg = 'ignore' then list.Duplicates := dupIgnore
          else if arg = 'accept' then list.Duplicates := dupAccept
          else list.Duplicates := dupError;
        end
        else if word = 'text' then list.Text := Unescape(arg)
        else if word = 'comma' then list.CommaText := Unescape(arg)
        else if word = 'delimited' then list.DelimitedText := Unescape(arg)
        else if word = 'delimiter' then list.Delimiter := Unescape(arg)[1]
        else if word = 'quotechar' then list.QuoteChar := Unescape(arg)[1]
        else if word = 'strict' then list.StrictDelimiter := arg = '1'
        else if word = 'nvsep' then list.NameValueSeparator := Unescape(arg)[1]
        else if word = 'setvalue' then
        begin
          SplitPair(arg, a, b);
          list.Values[a] := b;
        end
        else if word = 'setvfi' then
        begin
          SplitPair(arg, a, b);
          list.ValueFromIndex[StrToInt(a)] := b;
        end
        else if word = 'setobj' then
          list.Objects[ArgInt(Copy(arg, 1, Pos(' ', arg) - 1))] := TObject(PtrInt(SecondInt(arg)))
        else if word = 'addobj' then
        begin
          SplitPair(arg, a, b);
          Say(IntToStr(list.AddObject(a, TObject(PtrInt(StrToInt(b))))));
        end
        else if word = '?list' then Say(Joined(list))
        else if word = '?count' then Say(IntToStr(list.Count))
        else if word = '?text' then Say(Escape(list.Text))
        else if word = '?comma' then Say(Escape(list.CommaText))
        else if word = '?delimited' then Say(Escape(list.DelimitedText))
        else if word = '?names' then
        begin
          a := '[';
          for i := 0 to list.Count - 1 do
          begin
            if i > 0 then a := a + ',';
            a := a + Escape(list.Names[i]);
          end;
          Say(a + ']');
        end
        else if word = '?objects' then
        begin
          a := '[';
          for i := 0 to list.Count - 1 do
          begin
            if i > 0 then a := a + ',';
            a := a + IntToStr(PtrInt(list.Objects[i]));
          end;
          Say(a + ']');
        end
        else if word = '?find' then
        begin
          index := -7;
          found := list.Find(Unescape(arg), index);
          Say(BoolToStr(found, 'true', 'false') + ' ' + IntToStr(index));
        end
        else if word = '?indexof' then Say(IntToStr(list.IndexOf(Unescape(arg))))
        else if word = '?indexofname' then Say(IntToStr(list.IndexOfName(Unescape(arg))))
        else if word = '?indexofobj' then Say(IntToStr(list.IndexOfObject(TObject(PtrInt(ArgInt(arg))))))
        else if word = '?value' then Say(Escape(list.Values[Unescape(arg)]))
        else if word = '?vfi' then Say(Escape(list.ValueFromIndex[ArgInt(arg)]))
        else raise Exception.Create('bad case: ' + command);
      end;
    except
      on e: Exception do Say('!' + e.ClassName + ': ' + e.Message);
    end;
  finally
    list.Free;
  end;
  Result := answer;
end;

var
  line: string;
begin
  BuildCollation;
  while not EOF(Input) do
  begin
    ReadLn(line);
    WriteLn(RunCase(line));
  end;
end.
