program p;
{ The same name or text asked again and again from a script, across every
  change of the list: Values hands out the answer it kept only while the
  list stands, a value read and then changed leaves the list's answer as
  it was, a name held in a variable that grows is another name, and Find
  answers as its binary search does, in a list put out of order too, for
  a var argument that is a local, Result or a parameter }
function FoundInResult: Integer;
var M: TStringList;
begin
  M := Lines;
  Result := -1;
  M.Find('line13', Result);
end;
function FoundInParameter(k: Integer): Integer;
var M: TStringList;
begin
  M := Lines;
  M.Find('line14', k);
  Result := k;
end;
function FindWithNoList: Integer;
var M: TStringList; k: Integer;
begin
  k := 0;
  M.Find('line14', k);
  Result := k;
end;
var L: TStringList; i, k, c: Integer; v, w, n: String; found: Boolean;
begin
  L := L.Create;
  for i := 1 to 12 do L.Add('KEY' + IntToStr(i) + '=value' + IntToStr(i));
  for i := 1 to 3 do v := L.Values['KEY3'];
  Out(v);
  w := v + '!';
  for i := 1 to 3 do v := L.Values['KEY3'];
  Out(w);
  Out(v);
  n := 'KEY1';
  for i := 1 to 3 do v := L.Values[n];
  Out(v);
  n := n + '2';
  for i := 1 to 3 do v := L.Values[n];
  Out(v);
  L.Values['KEY3'] := 'three';
  for i := 1 to 3 do v := L.Values['KEY3'];
  Out(v);
  L.Delete(L.IndexOfName('KEY3'));
  for i := 1 to 3 do v := L.Values['KEY3'];
  OutType(v);
  L.Add('key3=added');
  for i := 1 to 3 do v := L.Values['KEY3'];
  Out(v);
  L.Insert(0, 'KEY3=first');
  for i := 1 to 3 do v := L.Values['KEY3'];
  Out(v);
  L.Strings[0] := 'KEY3=put';
  for i := 1 to 3 do v := L.Values['KEY3'];
  Out(v);
  L.Exchange(0, 12);
  for i := 1 to 3 do v := L.Values['KEY3'];
  Out(v);
  L.Exchange(0, 12);
  for i := 1 to 3 do v := L.Values['KEY3'];
  Out(v);
  L.Sort;
  for i := 1 to 3 do v := L.Values['KEY3'];
  Out(v);
  L.Clear;
  for i := 1 to 3 do v := L.Values['KEY3'];
  OutType(v);
  L.Add('KEY3=again');
  for i := 1 to 3 do v := L.Values['KEY3'];
  Out(v);

  L.Clear;
  L.Sorted := True;
  for i := 10 to 19 do L.Add('line' + IntToStr(i));
  for i := 1 to 3 do found := L.Find('line15', k);
  Out(found);
  Out(k);
  L.Exchange(0, 9);
  for i := 1 to 3 do found := L.Find('line10', k);
  Out(found);
  Out(k);
  for i := 1 to 3 do found := L.Find('line19', k);
  Out(found);
  Out(k);
  for i := 1 to 3 do found := L.Find('line15', k);
  Out(found);
  Out(k);
  L.Sorted := False;
  L.Sorted := True;
  for i := 1 to 3 do found := L.Find('line10', k);
  Out(found);
  Out(k);
  L.Duplicates := dupAccept;
  L.Add('LINE15');
  c := 0;
  for i := 1 to 3 do if L.Find('line15', k) then c := c + k;
  Out(c);
  for i := 1 to 3 do found := L.Find('line16', k);
  Out(k);
  L.Free;

  Lines.Sorted := True;
  for i := 10 to 19 do Lines.Add('line' + IntToStr(i));
  for i := 1 to 3 do k := FoundInResult;
  Out(k);
  for i := 1 to 3 do k := FoundInParameter(-1);
  Out(k);
  Try('FindWithNoList');
end.
//----
program p;
var L: TStringList; s: String;
begin
  s := 'abc';
  L.Find('x', s);
end.
