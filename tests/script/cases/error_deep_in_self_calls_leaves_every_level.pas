program p;
{ A routine calling itself with a parameter step as its argument: an error
  raised levels deep names every level it leaves, innermost first, is
  caught outside, and the slots of every level are given back, so that the
  calls after it find their own values }

function Boom(n: Integer): Integer;
begin
  if n = 0 then Raise('deep');
  Result := Boom(n - 1) + 1;
end;

function Words(n: Integer): Integer;
var s: string;
begin
  s := 'level';
  s := s + 'x';
  if n = 0 then Raise(s);
  Result := Words(n - 1);
end;

function Catcher: Integer;
begin
  Result := Boom(3);
end;

function WordCatcher: Integer;
begin
  Result := Words(2);
end;

function Sum(n: Integer): Integer;
var keep: Integer;
begin
  keep := n;
  if n = 0 then Result := 0
  else Result := Sum(n - 1) + keep;
end;

begin
  Print(CallCatch('Catcher'));
  Print(CallCatch('WordCatcher'));
  Print(Sum(100));
  Print(CallCatch('Catcher'));
  Print(Sum(3));
end.
